#include "romwright/conversion.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <exception>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "romwright/errors.hpp"
#include "romwright/hex_line.hpp"
#include "romwright/platform.hpp"
#include "romwright/vhdl_layout.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace romwright {

namespace {

constexpr char CtrlZ = 26;

// Line bytes without CR: CR LF ends a line like LF, and a lone CR is dropped.
std::string_view WithoutCR(std::string_view text, std::string& scratch)
{
    scratch.clear();
    for (char c : text)
        if (c != '\r') scratch.push_back(c);
    return scratch;
}

// The first LF, CR, NUL or Ctrl-Z at or after p, or end: every byte that
// needs a second look, found in one pass.
const char* NextSpecial(const char* p, const char* end)
{
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
    const __m128i nul = _mm_setzero_si128(), sub = _mm_set1_epi8(CtrlZ);
    for (; end - p >= 16; p += 16) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(c, lf), _mm_cmpeq_epi8(c, cr)),
                                         _mm_or_si128(_mm_cmpeq_epi8(c, nul), _mm_cmpeq_epi8(c, sub)));
        if (const int mask = _mm_movemask_epi8(hit)) return p + std::countr_zero(static_cast<unsigned>(mask));
    }
#endif
    for (; p < end; ++p)
        if (*p == '\n' || *p == '\r' || *p == '\0' || *p == CtrlZ) return p;
    return end;
}

// Where a big input starts to get a read block of its own.
constexpr std::uint64_t BigInput = 1 << 20;

// Hands every line of the input to the decoder. The input is read in blocks;
// a line that runs across a block boundary is decoded piecewise, so no line
// length costs more than a block of memory. The first megabyte is read
// through the small buffer the output is formatted in later: a fresh page
// costs more than a read call, and most inputs fit in that megabyte.
void DecodeInput(TInputFile& input, const std::string& path, THexDecoder& decoder, std::size_t blockSize,
                 std::span<char> small)
{
    std::span<char> block = small.first(std::min(small.size(), blockSize));
    std::unique_ptr<char[]> big;
    std::uint64_t total = 0;
    std::string scratch;
    bool pieceOpen = false; // a line runs on from the previous block
    bool sawNul = false;
    bool endOfInput = false;
    while (!endOfInput) {
        if (!big && total >= BigInput && blockSize > block.size()) {
            big = std::make_unique_for_overwrite<char[]>(blockSize);
            block = {big.get(), blockSize};
        }
        const std::size_t n = input.Read(block.data(), block.size());
        if (n == 0) break;
        total += n;
        const char* const end = block.data() + n;
        const char* lineStart = block.data();
        const char* firstCR = nullptr;
        for (const char* p = lineStart;;) {
            if (p == lineStart && !pieceOpen) {
                if (const char* next = decoder.ParseWellFormedLine(p, end)) {
                    lineStart = p = next;
                    continue;
                }
            }
            const char* q = NextSpecial(p, end);
            if (q != end && *q == '\r') {
                if (firstCR == nullptr) firstCR = q;
                p = q + 1;
                continue;
            }
            if (q != end && *q == '\0') {
                sawNul = true;
                p = q + 1;
                continue;
            }
            std::string_view text(lineStart, static_cast<std::size_t>(q - lineStart));
            if (firstCR != nullptr && firstCR + 1 == q)
                text.remove_suffix(1); // CR LF, the common case
            else if (firstCR != nullptr)
                text = WithoutCR(text, scratch);
            if (q == end) {
                if (!pieceOpen) decoder.BeginLine();
                pieceOpen = true;
                decoder.FeedLine(text);
                break;
            }
            // LF ends the line; Ctrl-Z ends the line and the input.
            if (pieceOpen) {
                decoder.FeedLine(text);
                decoder.EndLine();
                pieceOpen = false;
            } else {
                decoder.ParseHexLine(text);
            }
            if (*q == CtrlZ) {
                endOfInput = true;
                break;
            }
            lineStart = p = q + 1;
            firstCR = nullptr;
        }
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

TRunResult RunConversion(const std::string& inputPath, const std::string& outputPath,
                         int memorySizeIndex)
{
    return RunConversion(inputPath, outputPath, memorySizeIndex, TRunTuning{});
}

TRunResult RunConversion(const std::string& inputPath, const std::string& outputPath,
                         int memorySizeIndex, const TRunTuning& tuning)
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
        char io[32 * 1024];
        DecodeInput(input, inputPath, decoder, tuning.ReadBlock, io);

        if (decoder.MaxAddr > size.MemorySizeBytes - 1)
            return {TRunOutcome::TooSmall, "Memory size " + std::to_string(size.MemorySizeBytes) +
                                               " bytes is too small. Max addr is " +
                                               std::to_string(decoder.MaxAddr) + "."};

        AppendTail(vhdlLines, entityName);
        WriteFileAtomically(
            outputPath, [&](const TWriteChunk& write) { vhdlLines.WriteTo(write, io); },
            "Cannot create file " + Quoted(outputPath), "Stream write error", TDurability::Renamed);

        return {TRunOutcome::Written, "Done! Max used addr is " + std::to_string(decoder.MaxAddr) +
                                          " (dec), memory size is " + std::to_string(size.MemorySizeBytes) +
                                          " bytes."};
    } catch (const std::bad_alloc&) {
        return {TRunOutcome::Error, "Out of memory"};
    } catch (const std::exception& e) {
        return {TRunOutcome::Error, e.what()};
    }
}

} // namespace romwright
