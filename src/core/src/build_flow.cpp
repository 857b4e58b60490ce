#include "romwright/build_flow.hpp"

#include <algorithm>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "romwright/errors.hpp"
#include "romwright/hex_line.hpp"
#include "romwright/line_reader.hpp"
#include "romwright/platform/files.hpp"
#include "romwright/rom_image.hpp"
#include "romwright/vhdl_layout.hpp"
#include "romwright/vhdl_sync.hpp"
#include "build_flow_tuning.hpp"
#include "run_buffer.hpp"
#include "run_texts.hpp"

namespace romwright {

namespace {

// Between the line reader and the record engine: counts lines for the strict
// messages, checks records in strict mode and takes the extended address
// records, which the engine's lenient reading skips.
class TFlowReader final : public TLineSink {
public:
    TFlowReader(THexDecoder& decoder, bool strict, bool extended)
        : decoder_(decoder), strict_(strict), extended_(extended)
    {
    }

    void Line(std::string_view line) override
    {
        ++lineNumber_;
        if (strict_) {
            const std::string problem = RecordProblem(line);
            if (!problem.empty()) Fail(problem);
        }
        if (extended_ && IsExtendedAddressRecord(line))
            decoder_.SetUpperAddress(ExtendedAddressOf(line));
        else
            decoder_.Line(line);
    }

    // A line longer than the read block: the head decides whether it goes to
    // the engine or is an extended address record.
    void BeginPieces() override
    {
        ++lineNumber_;
        if (strict_) Fail("too long for a record");
        head_.clear();
        mode_ = TMode::Undecided;
    }
    void Piece(std::string_view piece) override
    {
        if (mode_ == TMode::Engine) return decoder_.Piece(piece);
        const std::size_t want = mode_ == TMode::Undecided ? 9 : 13;
        const std::size_t n = std::min(piece.size(), want - std::min(want, head_.size()));
        head_.append(piece.substr(0, n));
        piece.remove_prefix(n);
        if (mode_ == TMode::Undecided && head_.size() == 9) {
            if (extended_ && IsExtendedAddressRecord(head_)) {
                mode_ = TMode::Upper;
                return Piece(piece);
            }
            mode_ = TMode::Engine;
            decoder_.BeginPieces();
            decoder_.Piece(head_);
            if (!piece.empty()) decoder_.Piece(piece);
        }
    }
    void EndPieces() override
    {
        if (mode_ == TMode::Engine)
            decoder_.EndPieces();
        else if (mode_ == TMode::Upper)
            decoder_.SetUpperAddress(ExtendedAddressOf(head_));
        else
            decoder_.Line(head_);
    }
    bool SkipsRest() const override
    {
        return mode_ == TMode::Engine ? decoder_.SkipsRest() : mode_ == TMode::Upper && head_.size() >= 13;
    }

private:
    [[noreturn]] void Fail(const std::string& problem) const
    {
        throw ERomwrightError("line " + std::to_string(lineNumber_) + ": " + problem);
    }

    THexDecoder& decoder_;
    const bool strict_;
    const bool extended_;
    std::uint64_t lineNumber_ = 0;
    enum class TMode { Undecided, Engine, Upper };
    TMode mode_ = TMode::Undecided;
    std::string head_;
};

// The file at path holds exactly the size bytes produce hands out. Anything
// that keeps it from being read counts as a difference: the write then
// reports it. Sizes decide most rebuilds without reading a byte; where they
// agree (the sync style's size depends on the entity name alone) a changed
// output differs early, so the reads start small and double while the bytes
// agree: fresh pages and reads only for what is compared. The reads go to
// buffer.
bool FileHolds(const std::string& path, std::size_t size,
               const std::function<void(const TWriteChunk&, const bool* enough)>& produce, std::span<char> buffer)
{
    if (RegularFileSize(path) != static_cast<std::int64_t>(size)) return false;
    try {
        TInputFile existing(path);
        char* const have = buffer.data();
        const std::size_t largest = buffer.size();
        std::size_t step = std::min<std::size_t>(4096, largest);
        const auto readFull = [&](std::size_t wanted) {
            std::size_t got = 0;
            while (got < wanted) {
                const std::size_t n = existing.Read(have + got, wanted - got);
                if (n == 0) break;
                got += n;
            }
            return got;
        };
        // The formatter stops at the first difference (an exception would
        // do too, but the first one thrown costs a static binary a third of
        // a millisecond).
        bool differs = false;
        produce(
            [&](std::string_view piece) {
                while (!differs && !piece.empty()) {
                    const std::size_t n = std::min(piece.size(), step);
                    differs = readFull(n) != n || std::memcmp(have, piece.data(), n) != 0;
                    piece.remove_prefix(n);
                    step = std::min(2 * step, largest);
                }
            },
            &differs);
        char past;
        return !differs && existing.Read(&past, 1) == 0;
    } catch (const ERomwrightError&) {
        return false;
    }
}


} // namespace

TRunResult RunBuildConversion(const std::string& inputPath, const std::string& outputPath,
                              const TConversionOptions& options)
{
    return detail::Convert(inputPath, outputPath, options, detail::TRunTuning{},
                           detail::TExistingOutput::KeepWhenSame);
}

TRunResult detail::RunBuildConversion(const std::string& inputPath, const std::string& outputPath,
                                      const TConversionOptions& options, std::size_t readBlock)
{
    TRunTuning tuning;
    tuning.ReadBlock = readBlock;
    return Convert(inputPath, outputPath, options, tuning, TExistingOutput::KeepWhenSame);
}

TRunResult detail::Convert(const std::string& inputPath, const std::string& outputPath,
                           const TConversionOptions& options, const TRunTuning& tuning, TExistingOutput existing)
{
    if (!FileExists(inputPath))
        return {TRunOutcome::MissingInput,
                detail::MissingInputText(inputPath)};

    const bool sync = options.Style == TVhdlStyle::Sync;
    const std::string entityName = options.EntityName ? *options.EntityName : ExtractEntityName(outputPath);
    if (!(sync ? IsValidSyncEntityName(entityName) : IsValidEntityName(entityName)))
        return {TRunOutcome::BadEntityName,
                detail::BadEntityNameText(entityName, options.EntityName ? "entity name" : "output file name")};

    if (SameFile(inputPath, outputPath))
        return {TRunOutcome::Error, detail::OutputIsInputText(outputPath)};

    try {
        if (tuning.AfterExistenceTest) tuning.AfterExistenceTest();
        TInputFile input(inputPath);
        const TMemorySize largest = MemorySizeFromIndex(8);
        const TMemorySize chosen = MemorySizeFromIndex(options.MemorySizeIndex);
        const int capacity = options.AutoSize ? largest.MemorySizeBytes : chosen.MemorySizeBytes;
        const TRunBuffer buffer(tuning.ReadBlock, capacity, input.Size());
        TRomImage image(capacity, buffer.ImageStorage());
        {
            THexDecoder decoder(image);
            decoder.SetBase(options.Base);
            TFlowReader reader(decoder, options.Strict, options.Extended);
            // The lenient reading needs no step between reader and engine.
            TLineSink& sink = options.Strict || options.Extended ? static_cast<TLineSink&>(reader) : decoder;
            ReadLines([&input](char* buffer, std::size_t size) { return input.Read(buffer, size); },
                      buffer.ReadBlock(), inputPath, sink);
        }

        TMemorySize size = chosen;
        if (options.AutoSize) {
            size = largest;
            for (int i = 0; i < 8; ++i) {
                const TMemorySize s = MemorySizeFromIndex(i);
                if (image.MaxAddr() <= s.MemorySizeBytes - 1) {
                    size = s;
                    break;
                }
            }
        }
        if (image.MaxAddr() > size.MemorySizeBytes - 1)
            return {TRunOutcome::TooSmall, detail::TooSmallText(size.MemorySizeBytes, image.MaxAddr())};

        TVhdlLines vhdlLines;
        std::function<void(const TWriteChunk&, const bool* enough)> produce;
        std::size_t textSize = 0;
        if (sync) {
            produce = [&](const TWriteChunk& write, const bool* enough) {
                WriteSyncVhdl(image, entityName, size.AddrSize, options.Fill, write, buffer.WriteBuffer(), enough);
            };
            textSize = SyncVhdlSize(entityName, size.AddrSize);
        } else {
            AppendHead(vhdlLines, entityName, size.AddrSize);
            vhdlLines.AddBranches(image);
            AppendTail(vhdlLines, entityName, options.Fill);
            produce = [&](const TWriteChunk& write, const bool* enough) {
                vhdlLines.WriteTo(write, buffer.WriteBuffer(), enough);
            };
            textSize = vhdlLines.Size();
        }
        if (existing == TExistingOutput::Replace || !FileHolds(outputPath, textSize, produce, buffer.CompareBuffer()))
            WriteFileAtomically(outputPath, [&](const TWriteChunk& write) { produce(write, nullptr); },
                                detail::CannotCreateText(outputPath),
                                detail::StreamWriteErrorText, TDurability::Renamed);

        return {TRunOutcome::Written, detail::DoneText(image.MaxAddr(), size.MemorySizeBytes)};
    } catch (const std::bad_alloc&) {
        return {TRunOutcome::Error, detail::OutOfMemoryText};
    } catch (const std::exception& e) {
        return {TRunOutcome::Error, e.what()};
    }
}

} // namespace romwright
