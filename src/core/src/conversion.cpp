#include "romwright/conversion.hpp"

#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "romwright/errors.hpp"
#include "romwright/hex_line.hpp"
#include "romwright/platform.hpp"
#include "romwright/vhdl_layout.hpp"

namespace romwright {

namespace {

constexpr char CtrlZ = 26;

// Line bytes without CR: CR LF ends a line like LF, and a lone CR is dropped.
std::string_view WithoutCR(std::string_view text, std::string& scratch)
{
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    if (std::memchr(text.data(), '\r', text.size()) == nullptr) return text;
    scratch.clear();
    for (char c : text)
        if (c != '\r') scratch.push_back(c);
    return scratch;
}

// Hands every line of the input to the decoder. The input is read in blocks;
// a line that runs across a block boundary is decoded piecewise, so no line
// length costs more than a block of memory.
void DecodeInput(TInputFile& input, const std::string& path, THexDecoder& decoder, std::size_t blockSize)
{
    const auto block = std::make_unique_for_overwrite<char[]>(blockSize);
    std::string scratch;
    bool pieceOpen = false;
    bool sawNul = false;
    for (;;) {
        std::size_t n = input.Read(block.get(), blockSize);
        if (n == 0) break;
        const char* z = static_cast<const char*>(std::memchr(block.get(), CtrlZ, n));
        if (z != nullptr) n = static_cast<std::size_t>(z - block.get());
        sawNul = sawNul || std::memchr(block.get(), '\0', n) != nullptr;

        const char* p = block.get();
        const char* const end = block.get() + n;
        while (p < end) {
            const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
            if (lf == nullptr) {
                if (!pieceOpen) {
                    decoder.BeginLine();
                    pieceOpen = true;
                }
                decoder.FeedLine(WithoutCR({p, static_cast<std::size_t>(end - p)}, scratch));
                break;
            }
            const std::string_view line = WithoutCR({p, static_cast<std::size_t>(lf - p)}, scratch);
            if (pieceOpen) {
                decoder.FeedLine(line);
                decoder.EndLine();
                pieceOpen = false;
            } else {
                decoder.ParseHexLine(line);
            }
            p = lf + 1;
        }
        if (z != nullptr) break; // Ctrl-Z ends the line and the input
    }
    if (pieceOpen) decoder.EndLine();
    // No HEX text holds NUL; UTF-16 and binary files do, and would otherwise
    // pass as an input without data records. Told after the whole input so
    // that the outcome does not depend on where the read blocks end.
    if (sawNul) throw ERomwrightError("The file \"" + path + "\" is not 8-bit text: it holds NUL bytes");
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

} // namespace

TMemorySize MemorySizeFromIndex(int memorySizeIndex)
{
    const int i = memorySizeIndex < 0 ? 0 : (memorySizeIndex > 8 ? 8 : memorySizeIndex);
    return {7 + i, 128 << i};
}

std::string ExtractEntityName(const std::string& outputPath)
{
    const std::string name = FinalPathComponent(outputPath);
    return name.size() <= 4 ? std::string() : name.substr(0, name.size() - 4);
}

TRunResult RunConversion(const std::string& inputPath, const std::string& outputPath,
                         int memorySizeIndex, bool& resultFontToggle)
{
    return RunConversion(inputPath, outputPath, memorySizeIndex, resultFontToggle, TRunTuning{});
}

TRunResult RunConversion(const std::string& inputPath, const std::string& outputPath,
                         int memorySizeIndex, bool& resultFontToggle, const TRunTuning& tuning)
{
    if (!FileExists(inputPath))
        return {TRunOutcome::MissingInput,
                "The file " + Quoted(inputPath) + " not exists. Select the valid file name, please."};

    const std::string entityName = ExtractEntityName(outputPath);
    if (!IsValidEntityName(entityName))
        return {TRunOutcome::BadEntityName, "Entity name " + Quoted(entityName) +
                                                " is not a valid VHDL identifier. Choose another output file name."};

    if (SameFile(inputPath, outputPath))
        return {TRunOutcome::Error, "The output file " + Quoted(outputPath) +
                                        " is the input file. Choose another output file name"};

    try {
        if (tuning.AfterExistenceTest) tuning.AfterExistenceTest();
        TInputFile input(inputPath);
        const TMemorySize size = MemorySizeFromIndex(memorySizeIndex);

        TVhdlLines vhdlLines;
        AppendHead(vhdlLines, entityName, size.AddrSize);

        THexDecoder decoder(vhdlLines, size.MemorySizeBytes);
        decoder.LongLineChunk = tuning.LongLineChunk;
        DecodeInput(input, inputPath, decoder, tuning.ReadBlock);

        if (decoder.MaxAddr > size.MemorySizeBytes - 1)
            return {TRunOutcome::TooSmall, "Memory size " + std::to_string(size.MemorySizeBytes) +
                                               " bytes is too small. Max addr is " +
                                               std::to_string(decoder.MaxAddr) + "."};

        AppendTail(vhdlLines, entityName);
        WriteFileAtomically(outputPath, vhdlLines.Text(), "Cannot create file " + Quoted(outputPath),
                            "Stream write error");

        TRunResult result{TRunOutcome::Written,
                          "Done! Max used addr is " + std::to_string(decoder.MaxAddr) +
                              " (dec), memory size is " + std::to_string(size.MemorySizeBytes) + " bytes.",
                          resultFontToggle ? 10 : 9};
        resultFontToggle = !resultFontToggle;
        return result;
    } catch (const std::bad_alloc&) {
        return {TRunOutcome::Error, "Out of memory"};
    } catch (const std::exception& e) {
        return {TRunOutcome::Error, e.what()};
    }
}

} // namespace romwright
