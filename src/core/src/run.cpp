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
#include "placeholder.hpp"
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

// One output of a run: the whole ROM, or a bank's lane (-1 for none).
struct TPart {
    int Bank = -1;
    int Lane = -1;
    std::string Path, TwinPath, EntityName;
};

// "_<bank>_<lane>" as far as the run has them.
std::string PartSuffix(int bank, int lane)
{
    return (bank >= 0 ? "_" + std::to_string(bank) : std::string()) +
           (lane >= 0 ? "_" + std::to_string(lane) : std::string());
}

// The ROM's shape: sizeBytes in words of the options' width, its address
// bits the fewest that reach every word.
TWriterSetup Shape(std::string_view entityName, std::uint64_t sizeBytes, int wordBytes,
                   const TConversionOptions& options)
{
    const std::uint64_t depth = sizeBytes / static_cast<std::uint64_t>(wordBytes);
    int addrSize = 0;
    while ((std::uint64_t{1} << addrSize) < depth) ++addrSize;
    TWriterSetup setup{entityName, addrSize, static_cast<unsigned>(options.Fill)};
    setup.Depth = depth;
    setup.WordBytes = wordBytes;
    setup.BigEndian = options.BigEndian;
    setup.SkipFill = options.SkipFill;
    return setup;
}

// The result for a problem in the input: what it holds (located: its line
// counted now, through input), or its opening or reading (not located). A
// strict reading's text names the line. The reading counts no lines, so that
// its fast path is as fast as ever; this runs once, for a run that failed,
// and gives line 0 when the input cannot be read again.
TRunResult InputProblem(const ERomwrightError& error, const EInputError* located, const TInputSource* input,
                        std::span<char> block, bool digitsByPosition = false)
{
    TRunResult result{TRunOutcome::Error, error.what()};
    result.InInput = true;
    result.Problem = result.Text;
    if (!located) return result;
    if (located->Where == EInputError::TWhere::Offset && input) {
        std::uint64_t start = 0;
        try {
            result.Line = LineOfOffset(*input, located->At, block, &start);
        } catch (const ERomwrightError&) {
        }
        if (result.Line && digitsByPosition && located->FieldFrom != std::string::npos)
            if (std::string plain = FieldProblem(*input, start, located->FieldFrom, located->FieldTo, block);
                !plain.empty())
                result.Text = result.Problem = plain;
    }
    if (located->Numbered) result.Text = LineProblemText(result.Line, result.Problem);
    return result;
}

// An input that begins as format looks does, read as format read.
std::string OtherFormatText(std::string_view looks, std::string_view read)
{
    const char* const as = looks == "ihex" ? "Intel HEX does" : looks == "srec" ? "S-records do" : "an ELF file does";
    return std::string("it begins as ") + as + ", but " + std::string(read) + " input reads its lines by position: "
           "--input " + std::string(looks) + " reads it";
}

// The input format input's first bytes suggest where it is not the one it
// was read in (read), else empty.
std::string LooksLike(const TInputSource& input, std::string_view read)
{
    try {
        char head[DetectedHead];
        std::string format = FormatOfHead({head, input.ReadAt(0, head, sizeof head)});
        return format == read ? std::string() : format;
    } catch (const ERomwrightError&) {
        return {};
    }
}

// The result for input k, read by reader from input, that gave no data byte:
// what it lacks, and what its first bytes suggest it is.
TRunResult NoDataProblem(const TReaderEntry& reader, TInputFile& input, const std::string& path, std::size_t k)
{
    TRunResult problem = InputProblem(ERomwrightError(reader.NoData), nullptr, nullptr, {});
    problem.Input = k;
    const TInputSource source(path, input.Size(), [&](std::uint64_t offset, char* bytes, std::size_t size) {
        return input.ReadAt(offset, bytes, size);
    });
    problem.InputLooksLike = LooksLike(source, reader.Format);
    return problem;
}

} // namespace

std::string PartPath(const std::string& outputPath, int bank, int lane)
{
    std::string path = outputPath;
    // A number with no place of its own goes before the extension.
    std::string suffix;
    const auto place = [&](const std::string& hole, int number) {
        if (number < 0) return;
        const std::size_t at = path.find(hole);
        if (at == std::string::npos) {
            suffix += "_" + std::to_string(number);
            return;
        }
        for (std::size_t from = at; from != std::string::npos; from = path.find(hole, from))
            path.replace(from, hole.size(), std::to_string(number));
    };
    place("{bank}", bank);
    place("{lane}", lane);
    const std::string stem = WithoutExtension(path);
    return stem + suffix + path.substr(stem.size());
}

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

    const int lanes = std::max(options.Lanes, 0), banks = std::max(options.Banks, 0);
    const bool parted = lanes != 0 || banks != 0;
    if (lanes != 0 && ((lanes != 2 && lanes != 4 && lanes != 8) || static_cast<std::uint32_t>(lanes) > wordBytes))
        return {TRunOutcome::Error, LanesProblemText(lanes, options.WordBits)};
    const TWriterEntry* const twin = writer->Twin;
    std::vector<TPart> parts;
    if (parted) {
        for (int bank = 0; bank < std::max(banks, 1); ++bank)
            for (int lane = 0; lane < std::max(lanes, 1); ++lane) {
                TPart& part = parts.emplace_back();
                part.Bank = banks ? bank : -1;
                part.Lane = lanes ? lane : -1;
                part.Path = PartPath(outputPath, part.Bank, part.Lane);
            }
    } else {
        parts.push_back({-1, -1, outputPath, {}, {}});
    }

    // A memory file names no design; a part's design is named after its file,
    // with its numbers where files of one name in several folders would give
    // one library two designs of the same name.
    const TNamingRule* const naming = writer->Naming;
    bool sameNames = false;
    if (naming && !options.EntityName)
        for (std::size_t k = 1; k < parts.size(); ++k)
            sameNames = sameNames || naming->FromPath(parts[k].Path) == naming->FromPath(parts[0].Path);
    for (TPart& part : parts) {
        part.EntityName = !naming             ? std::string()
                          : options.EntityName ? *options.EntityName + PartSuffix(part.Bank, part.Lane)
                          : sameNames          ? naming->FromPath(part.Path) + PartSuffix(part.Bank, part.Lane)
                                               : naming->FromPath(part.Path);
        if (naming && !naming->Accepts(part.EntityName))
            return {TRunOutcome::BadEntityName,
                    BadEntityNameText(part.EntityName, options.EntityName ? "entity name" : "output file name",
                                      naming->Unit, naming->Language)};
    }
    const std::string& entityName = parts.front().EntityName;

    if (toStdout && twin) return {TRunOutcome::Error, TwinToStandardOutputText};
    if (toStdout && parted) return {TRunOutcome::Error, PartsToStandardOutputText};
    if (!toStdout && outputPath.empty()) return {TRunOutcome::Error, NoOutputText};
    for (TPart& part : parts) {
        if (!fromStdin && !toStdout && SameFile(inputPath, part.Path))
            return {TRunOutcome::Error, OutputIsInputText(part.Path)};
        for (const TMoreInput& more : options.MoreInputs)
            if (!more.StandardInput && !toStdout && SameFile(more.Path, part.Path))
                return {TRunOutcome::Error, OutputIsInputText(part.Path)};
        if (!twin) continue;
        part.TwinPath = WithoutExtension(part.Path) + writer->TwinSuffix;
        if (part.TwinPath == part.Path || SameFile(part.TwinPath, part.Path))
            return {TRunOutcome::Error, TwinIsOutputText(part.TwinPath)};
        if (!fromStdin && SameFile(inputPath, part.TwinPath))
            return {TRunOutcome::Error, TwinIsInputText(part.TwinPath)};
        for (const TMoreInput& more : options.MoreInputs)
            if (!more.StandardInput && SameFile(more.Path, part.TwinPath))
                return {TRunOutcome::Error, TwinIsInputText(part.TwinPath)};
    }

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
        const TAddressMap addresses(readOptions, options.HexAddresses);
        // Reads one input into image through block; a problem of the input
        // comes back as the run's result. onReadFailed tells a failed read
        // from a problem in what was read.
        // The reader of the last input read, for what an input of no data lacks.
        const TReaderEntry* readerUsed = reader;
        // What the reading of the current input passed over that would
        // have moved its data; the first such input's, and which it was;
        // whether the current input's problem is where its data went.
        std::string passedOver, firstPassedOver;
        std::size_t passedOverInput = 0;
        bool addressProblem = false;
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
            std::uint64_t putsBefore = 0;
            read.Warnings = warned;
            read.PassedOver = warned ? &passedOver : nullptr;
            try {
                readerUsed = reader;
                if (options.DetectInput) {
                    char head[DetectedHead];
                    if (const TReaderEntry* found = DetectReader({head, source.ReadAt(0, head, sizeof head)}))
                        readerUsed = found;
                }
                putsBefore = into.Puts();
                readerUsed->Read(source, block, into, read);
            } catch (const EInputError& e) {
                addressProblem = e.AboutAddresses;
                TRunResult problem = InputProblem(e, readFailed ? nullptr : &e, &source, block, options.DigitsByPosition);
                if (e.NotText) problem.InputLooksLike = LooksLike(source, readerUsed->Format);
                return problem;
            } catch (const ERomwrightError& e) {
                return InputProblem(e, nullptr, nullptr, {});
            }
            // A record format asked for that the input's start says it is
            // not: read by position, another format's lines give data all
            // the same, wrong.
            if (warned && !options.DetectInput && into.Puts() > putsBefore) {
                const std::string looks = LooksLike(source, readerUsed->Format);
                if (looks == "ihex" || looks == "srec" || looks == "elf")
                    if (readerUsed->Format == std::string_view("ihex") || readerUsed->Format == std::string_view("srec"))
                        warned->push_back(OtherFormatText(looks, readerUsed->Format));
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
            passedOver.clear();
            const std::uint64_t putsBefore = image.Puts();
            std::optional<TRunResult> problem = readInto(inputs[current], *opened, image, buffer.ReadBlock(), &warnings);
            warningInputs.resize(warnings.size(), current);
            if (!passedOver.empty() && firstPassedOver.empty()) {
                firstPassedOver = passedOver;
                passedOverInput = current;
            }
            if (problem) {
                problem->Input = current;
                if (addressProblem) {
                    problem->PassedOver = firstPassedOver;
                    problem->PassedOverInput = passedOverInput;
                }
                return *problem;
            }
            // One of several inputs that gives nothing is as much a wrong
            // input as a single one: a failed build's empty application
            // beside its bootloader.
            if (options.RefuseEmpty && inputs.size() > 1 && image.Puts() == putsBefore)
                return NoDataProblem(*readerUsed, *opened, inputs[current].Path, current);
        }
        if (options.RefuseEmpty && image.Runs().empty() && image.MaxAddr() == 0 && image.LeftOut() == 0)
            return NoDataProblem(*readerUsed, *opened, inputs.back().Path, inputs.size() - 1);
        if (options.RefuseEmpty && image.Runs().empty() && image.LeftOut() > 0) {
            TRunResult allOut{TRunOutcome::Error, AllLeftOutText(image.LeftOut())};
            allOut.LowestData = static_cast<std::uint32_t>(image.LowestLeftOut() + options.Base);
            return allOut;
        }

        const std::uint32_t sizeBytes = options.AutoSize ? AutoMemoryBytes(image.MaxAddr()) : chosen;
        if (image.MaxAddr() > static_cast<std::int64_t>(sizeBytes) - 1) {
            TRunResult tooSmall{TRunOutcome::TooSmall, TooSmallText(sizeBytes, image.MaxAddr(), options.HexAddresses)};
            if (const std::int64_t lowest = image.MinAddr(); lowest >= static_cast<std::int64_t>(sizeBytes))
                tooSmall.LowestData = static_cast<std::uint32_t>(lowest + options.Base);
            return tooSmall;
        }

        TWriterSetup setup = Shape(entityName, sizeBytes, options.WordBits / 8, options);
        const auto producer = [&](const TRomWriter& text) {
            return [&text, &buffer](const TWriteChunk& write, const bool* enough) {
                text.Write(write, buffer.WriteBuffer(), enough);
            };
        };
        std::optional<TPlaceholderImage> placeholder;
        if (options.Placeholder) placeholder.emplace(sizeBytes, *options.Placeholder);
        const TRomImage& rom = placeholder ? placeholder->Image() : image;
        if (!parted && !twin) {
            const auto text = writer->Make(rom, setup);
            const auto produce = producer(*text);
            if (toStdout) {
                WriteStandardOutput([&](const TWriteChunk& write) { produce(write, nullptr); }, StreamWriteErrorText);
            } else {
                // Refused or not by the rights alone, whether the bytes would change or not.
                if (options.KeepUnchangedOutput) CheckReplaceable(outputPath, CannotCreateText(outputPath));
                if (!options.KeepUnchangedOutput || !FileHolds(outputPath, produce, buffer.CompareBuffer()))
                    WriteFileAtomically(
                        outputPath, [&](const TWriteChunk& write) { produce(write, nullptr); },
                        CannotCreateText(outputPath), StreamWriteErrorText, TDurability::Renamed);
            }
            std::string done = DoneText(image.MaxAddr(), sizeBytes, options.HexAddresses);
            if (options.Crop) done += LeftOutText(image.LeftOut());
            return {TRunOutcome::Written, done};
        }

        // Several files: all or none. Every target is opened first, as a
        // single write opens it, then each text goes to its temporary file,
        // and only then are they all renamed.
        const std::uint64_t depth = sizeBytes / wordBytes;
        if (banks != 0 && depth % static_cast<std::uint64_t>(banks) != 0)
            return {TRunOutcome::Error, BanksProblemText(banks, depth)};
        TFileBatch batch;
        const auto openTarget = [&](const std::string& path) {
            if (options.KeepUnchangedOutput) CheckReplaceable(path, CannotCreateText(path));
            return batch.Open(path, CannotCreateText(path));
        };
        std::vector<std::size_t> files;
        for (const TPart& part : parts) {
            if (twin) files.push_back(openTarget(part.TwinPath));
            files.push_back(openTarget(part.Path));
        }
        const auto stage = [&](std::size_t file, const std::string& path, const TRomWriter& text) {
            const auto produce = producer(text);
            if (options.KeepUnchangedOutput && FileHolds(path, produce, buffer.CompareBuffer())) return;
            batch.Write(file, [&](const TWriteChunk& write) { produce(write, nullptr); }, StreamWriteErrorText);
        };
        // A part is an image of its own, made from the whole one's bytes.
        const unsigned partWordBytes = wordBytes / static_cast<unsigned>(std::max(lanes, 1));
        const std::uint64_t partDepth = depth / static_cast<std::uint64_t>(std::max(banks, 1));
        const std::uint64_t partBytes = partDepth * partWordBytes;
        // Left as allocated: an image reads only what it has cleared or put.
        const std::size_t partStorageBytes = parted ? TRomImage::StorageBytes(static_cast<int>(partBytes)) : 0;
        const std::unique_ptr<unsigned char[]> partStorage(new unsigned char[partStorageBytes]);
        std::vector<std::string> partPaths, twinPaths;
        std::size_t next = 0;
        for (const TPart& part : parts) {
            std::optional<TRomImage> partImage;
            const TRomImage* from = &rom;
            TWriterSetup partSetup = setup;
            if (parted) {
                partImage.emplace(static_cast<int>(partBytes), std::span(partStorage.get(), partStorageBytes),
                                  static_cast<TOnTwoValues>(TAddressMap::StopOnTwoValues), nullptr);
                const unsigned lane = part.Lane < 0 ? 0 : static_cast<unsigned>(part.Lane);
                // Lane 0 holds the least significant bytes: the last of a big-endian word.
                const unsigned skip = (options.BigEndian ? std::max(lanes, 1) - 1 - lane : lane) * partWordBytes;
                const std::uint64_t first = part.Bank < 0 ? 0 : static_cast<std::uint64_t>(part.Bank) * partDepth * wordBytes;
                partImage->PutPart(rom, first, partDepth, wordBytes, skip, partWordBytes);
                from = &*partImage;
                partSetup = Shape(part.EntityName, partBytes, static_cast<int>(partWordBytes), options);
            }
            // The file the text loads, beside it; the setup only views its name.
            const std::string twinName = twin ? FinalPathComponent(part.TwinPath) : std::string();
            if (twin) {
                stage(files[next++], part.TwinPath, *twin->Make(*from, partSetup));
                partSetup.TwinName = twinName;
            }
            stage(files[next++], part.Path, *writer->Make(*from, partSetup));
            partPaths.push_back(part.Path);
            twinPaths.push_back(part.TwinPath);
        }
        batch.Commit();

        std::string done = DoneText(image.MaxAddr(), sizeBytes, options.HexAddresses);
        if (options.Crop) done += LeftOutText(image.LeftOut());
        if (!parted) return {TRunOutcome::Written, done + TwinWrittenText(parts.front().TwinPath)};
        done += PathsWrittenText("Parts", partPaths);
        if (twin) done += PathsWrittenText("Memory files", twinPaths);
        return {TRunOutcome::Written, done};
    } catch (const std::bad_alloc&) {
        return {TRunOutcome::Error, OutOfMemoryText};
    } catch (const std::exception& e) {
        return {TRunOutcome::Error, e.what()};
    }
}

} // namespace

} // namespace romwright
