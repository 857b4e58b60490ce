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

#include "input/address_map.hpp"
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

// The line of the input that holds the byte at offset at, counted anew from
// the input's start through block. The reading counts nothing, so that its
// fast path is as fast as ever; this runs once, for a run that failed. 0
// when the input cannot be read again.
std::uint64_t LineAt(const TInputSource& input, std::uint64_t at, std::span<char> block)
{
    try {
        return LineOfOffset(input, at, block);
    } catch (const ERomwrightError&) {
        return 0;
    }
}

// The result for a problem in the input: what it holds (located: its line
// counted now, through input), or its opening or reading (not located). A
// strict reading's text names the line.
TRunResult InputProblem(const ERomwrightError& error, const EInputError* located, const TInputSource* input,
                        std::span<char> block)
{
    TRunResult result{TRunOutcome::Error, error.what()};
    result.InInput = true;
    result.Problem = result.Text;
    if (!located) return result;
    if (located->Where == EInputError::TWhere::Offset && input) result.Line = LineAt(*input, located->At, block);
    if (located->Numbered) result.Text = LineProblemText(result.Line, result.Problem);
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

namespace {

TRunResult Convert(const std::string& inputPath, const std::string& outputPath, const TConversionOptions& options,
                   const detail::TRunTuning& tuning, std::vector<std::string>& warnings,
                   std::vector<std::size_t>& warningInputs);

} // namespace

TRunResult detail::RunConversion(const std::string& inputPath, const std::string& outputPath,
                                 const TConversionOptions& options, const TRunTuning& tuning)
{
    std::vector<std::string> warnings;
    std::vector<std::size_t> warningInputs;
    TRunResult result = Convert(inputPath, outputPath, options, tuning, warnings, warningInputs);
    warningInputs.resize(warnings.size(), 0);
    result.Warnings = std::move(warnings);
    result.WarningInputs = std::move(warningInputs);
    return result;
}

namespace {

TRunResult Convert(const std::string& inputPath, const std::string& outputPath, const TConversionOptions& options,
                   const detail::TRunTuning& tuning, std::vector<std::string>& warnings,
                   std::vector<std::size_t>& warningInputs)
{
    using detail::TRunBuffer;
    const bool fromStdin = options.ReadStandardInput, toStdout = options.WriteStandardOutput;
    if (!fromStdin && !FileExists(inputPath)) return {TRunOutcome::MissingInput, MissingInputText(inputPath)};
    for (const TMoreInput& more : options.MoreInputs)
        if (!more.StandardInput && !FileExists(more.Path)) return {TRunOutcome::MissingInput, MissingInputText(more.Path)};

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
    for (const TMoreInput& more : options.MoreInputs)
        if (!more.StandardInput && !toStdout && SameFile(more.Path, outputPath))
            return {TRunOutcome::Error, OutputIsInputText(outputPath)};
    const std::string twinPath = twin ? WithoutExtension(outputPath) + writer->TwinSuffix : std::string();
    if (twin && (twinPath == outputPath || SameFile(twinPath, outputPath)))
        return {TRunOutcome::Error, TwinIsOutputText(twinPath)};
    if (twin && !fromStdin && SameFile(inputPath, twinPath)) return {TRunOutcome::Error, OutputIsInputText(twinPath)};
    for (const TMoreInput& more : options.MoreInputs)
        if (twin && !more.StandardInput && SameFile(more.Path, twinPath))
            return {TRunOutcome::Error, OutputIsInputText(twinPath)};

    try {
        if (tuning.AfterExistenceTest) tuning.AfterExistenceTest();
        std::vector<TMoreInput> inputs{{inputPath, fromStdin}};
        inputs.insert(inputs.end(), options.MoreInputs.begin(), options.MoreInputs.end());
        const auto open = [](const TMoreInput& which, std::optional<TInputFile>& opened) {
            if (which.StandardInput)
                opened.emplace(TInputFile::TStandardInput{});
            else
                opened.emplace(which.Path);
        };
        std::optional<TInputFile> opened;
        try {
            open(inputs[0], opened);
        } catch (const ERomwrightError& e) {
            return InputProblem(e, nullptr, nullptr, {});
        }
        const std::uint32_t chosen =
            options.MemoryBytes != 0
                ? options.MemoryBytes
                : static_cast<std::uint32_t>(MemorySizeFromIndex(options.MemorySizeIndex).MemorySizeBytes);
        const std::uint32_t capacity = options.AutoSize ? LargestMemoryBytes : chosen;
        const TRunBuffer buffer(tuning.ReadBlock, static_cast<int>(capacity), opened->Size());
        TReadOptions readOptions{options.Base, options.Extended, options.Strict, options.Load, &warnings};
        readOptions.Crop = options.Crop;
        // One address given two different values stops the run: a case
        // statement takes every choice once, and a ROM has one value an address.
        const TAddressMap addresses(readOptions);
        // Reads one input into image through block; a problem of the input
        // comes back as the run's result. onReadFailed tells a failed read
        // from a problem in what was read.
        const auto readInto = [&](const TMoreInput& which, TInputFile& input, TRomImage& into, std::span<char> block,
                                  std::vector<std::string>* warned) -> std::optional<TRunResult> {
            bool readFailed = false;
            TInputSource source(which.Path, input.Size(),
                                [&input, &readFailed](std::uint64_t offset, char* bytes, std::size_t size) {
                                    try {
                                        return input.ReadAt(offset, bytes, size);
                                    } catch (const ERomwrightError&) {
                                        readFailed = true;
                                        throw;
                                    }
                                });
            TReadOptions read = readOptions;
            read.Warnings = warned;
            try {
                const TReaderEntry* chosen = reader;
                if (options.DetectInput) {
                    char head[4];
                    if (const TReaderEntry* found = DetectReader({head, source.ReadAt(0, head, sizeof head)}))
                        chosen = found;
                }
                chosen->Read(source, block, into, read);
            } catch (const EInputError& e) {
                return InputProblem(e, readFailed ? nullptr : &e, &source, block);
            } catch (const ERomwrightError& e) {
                return InputProblem(e, nullptr, nullptr, {});
            }
            return std::nullopt;
        };
        // An address the current input gives another value: the earlier
        // input that gave it its first, with its line, found by reading
        // the earlier inputs again into an image where that address holds
        // another value already, so the record that puts it stops there.
        // Only a failing run pays for it.
        struct TTwoValues {
            const TAddressMap* Map;
            std::function<std::string(std::int64_t, unsigned)> EarlierPlace;
            bool Found = false;
        };
        const auto stop = [](const void* context, std::int64_t rom, unsigned had, unsigned given) {
            const auto* twoValues = static_cast<const TTwoValues*>(context);
            if (!twoValues->EarlierPlace) TAddressMap::StopOnTwoValues(twoValues->Map, rom, had, given);
            twoValues->Map->StopOnTwoValues(rom, had, given, twoValues->EarlierPlace(rom, had));
        };
        TTwoValues twoValues{&addresses, {}};
        std::size_t current = 0;
        const auto earlierPlace = [&](std::int64_t rom, unsigned had) -> std::string {
            // Apart from the reading under way, whose block holds its line.
            std::vector<char> block(64 * 1024);
            for (std::size_t k = 0; k < current; ++k) {
                if (inputs[k].StandardInput) continue;
                try {
                    std::optional<TInputFile> again;
                    open(inputs[k], again);
                    std::vector<unsigned char> storage(TRomImage::StorageBytes(static_cast<int>(rom + 1)));
                    TTwoValues found{&addresses, {}};
                    const auto mark = [](const void* context, std::int64_t, unsigned, unsigned) {
                        const_cast<TTwoValues*>(static_cast<const TTwoValues*>(context))->Found = true;
                        throw ERomwrightError("");
                    };
                    TRomImage probe(static_cast<int>(rom + 1), storage, mark, &found);
                    const unsigned char other = static_cast<unsigned char>(had ^ 1);
                    probe.Put(rom, &other, 1);
                    if (options.Crop) probe.Crop();
                    const std::optional<TRunResult> result = readInto(inputs[k], *again, probe, block, nullptr);
                    if (found.Found && result)
                        return inputs[k].Path + (result->Line ? ":" + std::to_string(result->Line) : std::string());
                } catch (const ERomwrightError&) {
                }
            }
            // Standard input is read once.
            for (std::size_t k = 0; k < current; ++k)
                if (inputs[k].StandardInput) return inputs[k].Path;
            return inputs[0].Path;
        };
        TRomImage image(static_cast<int>(capacity), buffer.ImageStorage(), stop, &twoValues);
        if (options.Crop) image.Crop();
        for (; current < inputs.size(); ++current) {
            if (current > 0) {
                twoValues.EarlierPlace = earlierPlace;
                try {
                    open(inputs[current], opened);
                } catch (const ERomwrightError& e) {
                    TRunResult problem = InputProblem(e, nullptr, nullptr, {});
                    problem.Input = current;
                    return problem;
                }
            }
            std::optional<TRunResult> problem = readInto(inputs[current], *opened, image, buffer.ReadBlock(), &warnings);
            warningInputs.resize(warnings.size(), current);
            if (problem) {
                problem->Input = current;
                return *problem;
            }
        }
        const std::uint32_t sizeBytes = options.AutoSize ? AutoMemoryBytes(image.MaxAddr()) : chosen;
        if (image.MaxAddr() > static_cast<std::int64_t>(sizeBytes) - 1)
            return {TRunOutcome::TooSmall, TooSmallText(sizeBytes, image.MaxAddr())};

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

        std::string done = DoneText(image.MaxAddr(), sizeBytes);
        if (options.Crop) done += LeftOutText(image.LeftOut());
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
