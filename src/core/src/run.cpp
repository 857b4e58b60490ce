// The one run of every caller: the window's, the command line's and the
// tests'. It picks one reader and one writer, and decides what a run does
// with sizes, names and an output that would not change.
#include <algorithm>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "input/line_reader.hpp"
#include "input/record_rules.hpp"
#include "input/reader.hpp"
#include "input/source.hpp"
#include "output/writer.hpp"
#include "rom_image.hpp"
#include "romwright/conversion.hpp"
#include "romwright/errors.hpp"
#include "romwright/memory_sizes.hpp"
#include "romwright/platform/files.hpp"
#include "romwright/run_texts.hpp"
#include "romwright/text.hpp"
#include "run_buffer.hpp"
#include "run_seams.hpp"

namespace romwright {

namespace {

// The file at path holds exactly the bytes produce hands out, compared
// while they are made. Anything that keeps it from being read counts as a
// difference: the write then reports it. A changed output mostly differs
// early, so the reads start small and double while the bytes agree: fresh
// pages and reads only for what is compared. The reads go to buffer.
bool FileHolds(const std::string& path, const std::function<void(const TWriteChunk&, const bool* enough)>& produce,
               std::span<char> buffer)
{
    // No regular file (none, a folder, a pipe that would block the read):
    // nothing to keep.
    if (RegularFileSize(path) < 0) return false;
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
        // The writer stops at the first difference (an exception would do
        // too, but the first one a static binary throws is costly).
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

// path less the extension of its final component ("build/rom.v" gives
// "build/rom"); a name without one stays whole.
std::string WithoutExtension(const std::string& path)
{
    const std::string name = FinalPathComponent(path);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return path;
    return path.substr(0, path.size() - (name.size() - dot));
}

// The ROM's shape: sizeBytes in words of the options' width, its address
// bits the fewest that reach every word.
TWriterSetup Shape(std::string_view entityName, std::uint32_t sizeBytes, const TConversionOptions& options)
{
    const int wordBytes = options.WordBits / 8;
    const std::uint64_t depth = sizeBytes / static_cast<std::uint32_t>(wordBytes);
    int addrSize = 0;
    while ((std::uint64_t{1} << addrSize) < depth) ++addrSize;
    TWriterSetup setup{entityName, addrSize, static_cast<unsigned>(options.Fill)};
    setup.Depth = depth;
    setup.WordBytes = wordBytes;
    setup.BigEndian = options.BigEndian;
    return setup;
}

// The line of the input that holds the byte at offset at: 1 + the LFs
// before it, counted anew from the input's start through block. The
// reading counts nothing, so that its fast path is as fast as ever; this
// runs once, for a run that failed. 0 when the input cannot be read again.
std::uint64_t LineAt(const TInputSource& input, std::uint64_t at, std::span<char> block)
{
    try {
        std::uint64_t line = 1;
        for (std::uint64_t offset = 0; offset < at;) {
            const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), at - offset));
            const std::size_t n = input.ReadAt(offset, block.data(), want);
            if (n == 0) return 0;
            line += static_cast<std::uint64_t>(std::count(block.data(), block.data() + n, '\n'));
            offset += n;
        }
        return line;
    } catch (const ERomwrightError&) {
        return 0;
    }
}

// The result for a problem in the input: what it holds (located: its line
// counted now, through input when that can be read again), or its opening
// or reading (not located). A strict reading's text names the line counted.
TRunResult InputProblem(const ERomwrightError& error, const EInputError* located, const TInputSource* input,
                        std::span<char> block)
{
    TRunResult result{TRunOutcome::Error, error.what()};
    result.InInput = true;
    result.Problem = result.Text;
    if (!located) return result;
    result.Line = located->Line;
    if (located->At && input)
        if (const std::uint64_t line = LineAt(*input, *located->At, block)) result.Line = line;
    if (!located->Problem.empty()) {
        result.Problem = located->Problem;
        result.Text = LineProblemText(result.Line, result.Problem);
    }
    return result;
}

} // namespace

TRunResult RunConversion(const std::string& inputPath, const std::string& outputPath, int memorySizeIndex)
{
    TConversionOptions options;
    options.MemorySizeIndex = memorySizeIndex;
    return RunConversion(inputPath, outputPath, options);
}

TRunResult RunConversion(const std::string& inputPath, const std::string& outputPath,
                         const TConversionOptions& options)
{
    return detail::RunConversion(inputPath, outputPath, options, detail::TRunTuning{});
}

// One address given two different values stops the run: a case statement
// takes every choice once, and a ROM has one value an address.
void detail::StopOnTwoValues(const void* context, std::int64_t addr, unsigned had, unsigned given)
{
    // With a base or extended records the input address is another number,
    // and the one the user can look up.
    const auto* const options = static_cast<const TConversionOptions*>(context);
    const bool inputAddress = options && (options->Base != 0 || options->Extended);
    // The command line's hex beside the decimal, unless the input address
    // shows the same number.
    std::string aside;
    if (options && options->HexAddresses && addr > 0xFFFF && (!inputAddress || options->Base != 0))
        aside = "0x" + HexText(addr);
    if (inputAddress)
        aside += (aside.empty() ? "input address 0x" : "; input address 0x") +
                 HexText((static_cast<std::uint64_t>(addr) + options->Base) & 0xFFFFFFFF);
    std::string where = std::to_string(addr);
    if (!aside.empty()) where += " (" + aside + ")";
    throw ERomwrightError("Address " + where + " has two values: " + std::to_string(had) + " and " +
                          std::to_string(given));
}

namespace {

TRunResult Convert(const std::string& inputPath, const std::string& outputPath, const TConversionOptions& options,
                   const detail::TRunTuning& tuning, std::vector<std::string>& warnings);

} // namespace

TRunResult detail::RunConversion(const std::string& inputPath, const std::string& outputPath,
                                 const TConversionOptions& options, const TRunTuning& tuning)
{
    std::vector<std::string> warnings;
    TRunResult result = Convert(inputPath, outputPath, options, tuning, warnings);
    result.Warnings = std::move(warnings);
    return result;
}

namespace {

TRunResult Convert(const std::string& inputPath, const std::string& outputPath, const TConversionOptions& options,
                   const detail::TRunTuning& tuning, std::vector<std::string>& warnings)
{
    using detail::TRunBuffer;
    const bool fromStdin = options.ReadStandardInput, toStdout = options.WriteStandardOutput;
    if (!fromStdin && !FileExists(inputPath)) return {TRunOutcome::MissingInput, MissingInputText(inputPath)};

    const TReaderEntry* const reader = FindReader(options.InputFormat);
    const TWriterEntry* const writer = FindWriter(options.Format, options.Style);
    if (!reader || !writer) return {TRunOutcome::Error, "Unknown format"};
    const std::uint32_t wordBytes = static_cast<std::uint32_t>(options.WordBits / 8);
    if ((wordBytes != 1 && wordBytes != 2 && wordBytes != 4 && wordBytes != 8) || options.WordBits % 8 != 0 ||
        options.MemoryBytes % wordBytes != 0 || options.MemoryBytes > LargestMemoryBytes)
        return {TRunOutcome::Error, "Unknown memory shape"};

    // A memory file names no design.
    const TNamingRule* const naming = writer->Naming;
    const std::string entityName = !naming ? std::string()
                                   : options.EntityName ? *options.EntityName
                                                        : naming->FromPath(outputPath);
    if (naming && !naming->Accepts(entityName))
        return {TRunOutcome::BadEntityName,
                BadEntityNameText(entityName, options.EntityName ? "entity name" : "output file name", naming->Unit,
                                  naming->Language)};

    const TWriterEntry* const twin = writer->Twin;
    if (toStdout && twin) return {TRunOutcome::Error, TwinToStandardOutputText};
    if (!toStdout && outputPath.empty()) return {TRunOutcome::Error, NoOutputText};
    if (!fromStdin && !toStdout && SameFile(inputPath, outputPath))
        return {TRunOutcome::Error, OutputIsInputText(outputPath)};
    const std::string twinPath = twin ? WithoutExtension(outputPath) + writer->TwinSuffix : std::string();
    if (twin && (twinPath == outputPath || SameFile(twinPath, outputPath)))
        return {TRunOutcome::Error, TwinIsOutputText(twinPath)};
    if (twin && !fromStdin && SameFile(inputPath, twinPath)) return {TRunOutcome::Error, OutputIsInputText(twinPath)};

    try {
        if (tuning.AfterExistenceTest) tuning.AfterExistenceTest();
        std::optional<TInputFile> opened;
        try {
            if (fromStdin)
                opened.emplace(TInputFile::TStandardInput{});
            else
                opened.emplace(inputPath);
        } catch (const ERomwrightError& e) {
            return InputProblem(e, nullptr, nullptr, {});
        }
        TInputFile& input = *opened;
        const std::uint32_t chosen =
            options.MemoryBytes != 0
                ? options.MemoryBytes
                : static_cast<std::uint32_t>(MemorySizeFromIndex(options.MemorySizeIndex).MemorySizeBytes);
        const std::uint32_t capacity = options.AutoSize ? LargestMemoryBytes : chosen;
        const TRunBuffer buffer(tuning.ReadBlock, static_cast<int>(capacity), input.Size());
        TRomImage image(static_cast<int>(capacity), buffer.ImageStorage(), detail::StopOnTwoValues, &options);
        // A read that fails is a problem of the input, but in no line.
        bool readFailed = false;
        TInputSource source(inputPath, input.Size(),
                            [&input, &readFailed](std::uint64_t offset, char* block, std::size_t size) {
                                try {
                                    return input.ReadAt(offset, block, size);
                                } catch (const ERomwrightError&) {
                                    readFailed = true;
                                    throw;
                                }
                            });
        const TReaderEntry* read = reader;
        try {
            if (options.DetectInput) {
                char head[4];
                if (const TReaderEntry* found = DetectReader({head, source.ReadAt(0, head, sizeof head)}))
                    read = found;
            }
            read->Read(source, buffer.ReadBlock(), image,
                         TReadOptions{options.Base, options.Extended, options.Strict, options.Load, &warnings});
        } catch (const EInputError& e) {
            return InputProblem(e, readFailed ? nullptr : &e, &source, buffer.ReadBlock());
        } catch (const ERomwrightError& e) {
            return InputProblem(e, nullptr, nullptr, {});
        }

        if (options.RefuseEmpty && image.Runs().empty() && image.MaxAddr() == 0)
            return InputProblem(ERomwrightError(read->NoData), nullptr, nullptr, {});

        const std::uint32_t sizeBytes = options.AutoSize ? AutoMemoryBytes(image.MaxAddr()) : chosen;
        if (image.MaxAddr() > static_cast<std::int64_t>(sizeBytes) - 1)
            return {TRunOutcome::TooSmall, TooSmallText(sizeBytes, image.MaxAddr(), options.HexAddresses)};

        TWriterSetup setup = Shape(entityName, sizeBytes, options);
        const std::string twinName = twin ? FinalPathComponent(twinPath) : std::string();
        const auto writeFile = [&](const std::string& path, const TRomWriter& text) {
            const auto produce = [&](const TWriteChunk& write, const bool* enough) {
                text.Write(write, buffer.WriteBuffer(), enough);
            };
            if (toStdout) {
                WriteStandardOutput([&](const TWriteChunk& write) { produce(write, nullptr); }, StreamWriteErrorText);
                return;
            }
            if (options.KeepUnchangedOutput) {
                // Refused or not by the rights alone, whether the bytes would change or not.
                CheckReplaceable(path, CannotCreateText(path));
                if (FileHolds(path, produce, buffer.CompareBuffer())) return;
            }
            WriteFileAtomically(path, [&](const TWriteChunk& write) { produce(write, nullptr); }, CannotCreateText(path),
                                StreamWriteErrorText, TDurability::Renamed);
        };
        // The file the text loads first: the text never stands without it.
        if (twin) writeFile(twinPath, *twin->Make(image, setup));
        setup.TwinName = twinName;
        writeFile(outputPath, *writer->Make(image, setup));

        std::string done = DoneText(image.MaxAddr(), sizeBytes, options.HexAddresses);
        if (twin) done += TwinWrittenText(twinPath);
        return {TRunOutcome::Written, done};
    } catch (const std::bad_alloc&) {
        return {TRunOutcome::Error, OutOfMemoryText};
    } catch (const std::exception& e) {
        return {TRunOutcome::Error, e.what()};
    }
}

} // namespace

} // namespace romwright
