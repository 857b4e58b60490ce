#include "romwright/conversion.hpp"

#include <exception>
#include <span>
#include <string>

#include "romwright/errors.hpp"
#include "romwright/hex_line.hpp"
#include "romwright/line_reader.hpp"
#include "romwright/platform.hpp"
#include "romwright/rom_image.hpp"
#include "romwright/vhdl_layout.hpp"
#include "run_buffer.hpp"
#include "run_tuning.hpp"
#include "run_texts.hpp"

namespace romwright {

namespace {

// Every line of the input through the decoder into the image.
void DecodeInput(TInputFile& input, const std::string& path, TRomImage& image, std::span<char> block)
{
    THexDecoder decoder(image);
    ReadLines([&input](char* buffer, std::size_t size) { return input.Read(buffer, size); }, block, path, decoder);
}


} // namespace

TMemorySize MemorySizeFromIndex(int memorySizeIndex)
{
    const int i = memorySizeIndex < 0 ? 0 : (memorySizeIndex > 8 ? 8 : memorySizeIndex);
    return {7 + i, 128 << i};
}

std::string ExtractEntityName(const std::string& outputPath)
{
    const std::string name = FinalPathComponent(outputPath);
    // Characters, not bytes: a file name typed in UTF-8 must lose whole
    // characters. A byte that starts no well-formed sequence (a Latin-1 name)
    // counts as one character of its own.
    const auto nextCharacter = [&name](std::size_t i) {
        const auto byte = [&name](std::size_t k) { return static_cast<unsigned char>(name[k]); };
        const unsigned lead = byte(i);
        const std::size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 && lead <= 0xEF ? 3
                                   : lead >= 0xC2 && lead <= 0xDF                                   ? 2
                                                                                                    : 1;
        if (length == 1 || i + length > name.size()) return i + 1;
        // The lead byte narrows the second byte's range: no overlong forms, no surrogates.
        const unsigned second = byte(i + 1);
        const bool secondOk = lead == 0xE0   ? second >= 0xA0 && second <= 0xBF
                              : lead == 0xED ? second >= 0x80 && second <= 0x9F
                              : lead == 0xF0 ? second >= 0x90 && second <= 0xBF
                              : lead == 0xF4 ? second >= 0x80 && second <= 0x8F
                                             : (second & 0xC0) == 0x80;
        if (!secondOk) return i + 1;
        for (std::size_t k = 2; k < length; ++k)
            if ((byte(i + k) & 0xC0) != 0x80) return i + 1;
        return i + length;
    };
    std::size_t characters = 0;
    for (std::size_t i = 0; i < name.size(); i = nextCharacter(i)) ++characters;
    if (characters <= 4) return {};
    std::size_t end = 0;
    for (std::size_t kept = 0; kept < characters - 4; ++kept) end = nextCharacter(end);
    return name.substr(0, end);
}

TRunResult RunConversion(const std::string& inputPath, const std::string& outputPath, int memorySizeIndex)
{
    return detail::RunConversion(inputPath, outputPath, memorySizeIndex, detail::TRunTuning{});
}

TRunResult detail::RunConversion(const std::string& inputPath, const std::string& outputPath, int memorySizeIndex,
                                 const TRunTuning& tuning)
{
    if (!FileExists(inputPath))
        return {TRunOutcome::MissingInput,
                detail::MissingInputText(inputPath)};

    const std::string entityName = ExtractEntityName(outputPath);
    if (!IsValidEntityName(entityName))
        return {TRunOutcome::BadEntityName, detail::BadEntityNameText(entityName, "output file name")};

    if (SameFile(inputPath, outputPath))
        return {TRunOutcome::Error, detail::OutputIsInputText(outputPath)};

    try {
        if (tuning.AfterExistenceTest) tuning.AfterExistenceTest();
        TInputFile input(inputPath);
        const TMemorySize size = MemorySizeFromIndex(memorySizeIndex);

        TVhdlLines vhdlLines;
        AppendHead(vhdlLines, entityName, size.AddrSize);

        TRomImage image(size.MemorySizeBytes);
        const detail::TRunBuffer buffer(tuning.ReadBlock);
        DecodeInput(input, inputPath, image, buffer.ReadBlock());

        if (image.MaxAddr() > size.MemorySizeBytes - 1)
            return {TRunOutcome::TooSmall, detail::TooSmallText(size.MemorySizeBytes, image.MaxAddr())};

        vhdlLines.AddBranches(image);
        AppendTail(vhdlLines, entityName);
        WriteFileAtomically(
            outputPath, [&](const TWriteChunk& write) { vhdlLines.WriteTo(write, buffer.WriteBuffer()); },
            detail::CannotCreateText(outputPath), detail::StreamWriteErrorText, TDurability::Renamed);

        return {TRunOutcome::Written, detail::DoneText(image.MaxAddr(), size.MemorySizeBytes)};
    } catch (const std::bad_alloc&) {
        return {TRunOutcome::Error, detail::OutOfMemoryText};
    } catch (const std::exception& e) {
        return {TRunOutcome::Error, e.what()};
    }
}

} // namespace romwright
