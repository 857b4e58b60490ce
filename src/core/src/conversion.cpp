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
    scratch.resize(text.size());
    char* out = scratch.data();
    const char* p = text.data();
    const char* const end = p + text.size();
#if defined(__SSE2__)
    // Whole runs of CR, or of anything else, go sixteen bytes at a time.
    const __m128i cr = _mm_set1_epi8('\r');
    for (; end - p >= 16; p += 16) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(c, cr));
        if (mask == 0xFFFF) continue;
        if (mask == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), c);
            out += 16;
            continue;
        }
        for (int i = 0; i < 16; ++i) {
            *out = p[i];
            out += p[i] != '\r';
        }
    }
#endif
    for (; p < end; ++p) {
        *out = *p;
        out += *p != '\r';
    }
    return {scratch.data(), static_cast<std::size_t>(out - scratch.data())};
}

// The first LF, NUL or Ctrl-Z at or after p, or end: every byte that ends a
// line or the input, found in one pass.
const char* NextSpecial(const char* p, const char* end)
{
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n'), nul = _mm_setzero_si128(), sub = _mm_set1_epi8(CtrlZ);
    for (; end - p >= 16; p += 16) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hit =
            _mm_or_si128(_mm_cmpeq_epi8(c, lf), _mm_or_si128(_mm_cmpeq_epi8(c, nul), _mm_cmpeq_epi8(c, sub)));
        if (const int mask = _mm_movemask_epi8(hit)) return p + std::countr_zero(static_cast<unsigned>(mask));
    }
#endif
    for (; p < end; ++p)
        if (*p == '\n' || *p == '\0' || *p == CtrlZ) return p;
    return end;
}

// From the start of a line: the start of the first line that is not made of
// blanks, tabs and CRs alone. Such lines can hold no data record (its type
// sits at fixed positions and is digits), so whole runs of them are passed
// over at the speed of a scan.
const char* SkipFillerLines(const char* p, const char* end)
{
    const char* lineStart = p;
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
    const __m128i sp = _mm_set1_epi8(' '), tab = _mm_set1_epi8('\t');
    for (; end - p >= 16; p += 16) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i isLf = _mm_cmpeq_epi8(c, lf);
        const __m128i filler = _mm_or_si128(_mm_or_si128(isLf, _mm_cmpeq_epi8(c, cr)),
                                            _mm_or_si128(_mm_cmpeq_epi8(c, sp), _mm_cmpeq_epi8(c, tab)));
        const unsigned other = ~static_cast<unsigned>(_mm_movemask_epi8(filler)) & 0xFFFF;
        unsigned lfs = static_cast<unsigned>(_mm_movemask_epi8(isLf));
        if (other != 0) lfs &= (1u << std::countr_zero(other)) - 1;
        if (lfs != 0) lineStart = p + (31 - std::countl_zero(lfs)) + 1;
        if (other != 0) return lineStart;
    }
#endif
    for (; p < end; ++p) {
        if (*p == '\n')
            lineStart = p + 1;
        else if (*p != '\r' && *p != ' ' && *p != '\t')
            break;
    }
    return lineStart;
}

// Where a big input starts to get a read block of its own.
constexpr std::uint64_t BigInput = 1 << 20;

[[noreturn]] void ThrowNotText(const std::string& path)
{
    // No HEX text holds NUL; UTF-16 and binary files do, and would otherwise
    // pass as an input without data records.
    throw ERomwrightError("The file \"" + path + "\" is not 8-bit text: it holds NUL bytes");
}

// Hands every line of the input to the decoder. The input is read in blocks;
// a line that runs across a block boundary is decoded piecewise, so no line
// length costs more than a block of memory. The first megabyte is read
// through the small buffer the output is formatted in later: a fresh page
// costs more than a read call, and most inputs fit in that megabyte.
//
// The first faulty line in input order decides the outcome, and a line that
// holds NUL is told as such whatever else is wrong with it, so a binary
// input stops at its first NUL and the outcome never depends on where read
// blocks end: an error in the early pieces of a long line waits for that
// line's end.
void DecodeInput(TInputFile& input, const std::string& path, THexDecoder& decoder, std::size_t blockSize,
                 std::span<char> small)
{
    std::span<char> block = small.first(std::min(small.size(), blockSize));
    std::unique_ptr<char[]> big;
    std::uint64_t total = 0;
    std::string scratch;
    bool pieceOpen = false;          // a line runs on from the previous block
    std::exception_ptr pieceFailure; // the open line's decoding error, told at its end
    const auto feed = [&](std::string_view text) {
        if (pieceFailure) return;
        try {
            decoder.FeedLine(text);
        } catch (const ERomwrightError&) {
            pieceFailure = std::current_exception();
        }
    };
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
        for (;;) {
            if (!pieceOpen) {
                lineStart = SkipFillerLines(lineStart, end);
                if (lineStart == end) break; // the next block starts a line
                if (const char* next = decoder.ParseWellFormedLine(lineStart, end)) {
                    lineStart = next;
                    continue;
                }
            }
            const char* q = NextSpecial(lineStart, end);
            if (q != end && *q == '\0') ThrowNotText(path);
            std::string_view text(lineStart, static_cast<std::size_t>(q - lineStart));
            if (const void* cr = std::memchr(text.data(), '\r', text.size())) {
                if (cr == q - 1 && q != end)
                    text.remove_suffix(1); // CR LF, the common case
                else
                    text = WithoutCR(text, scratch);
            }
            if (q == end) {
                if (!pieceOpen) decoder.BeginLine();
                pieceOpen = true;
                feed(text);
                break;
            }
            // LF ends the line; Ctrl-Z ends the line and the input.
            if (pieceOpen) {
                feed(text);
                if (pieceFailure) std::rethrow_exception(pieceFailure);
                decoder.EndLine();
                pieceOpen = false;
            } else {
                decoder.ParseHexLine(text);
            }
            if (*q == CtrlZ) {
                endOfInput = true;
                break;
            }
            lineStart = q + 1;
        }
    }
    if (pieceOpen) {
        if (pieceFailure) std::rethrow_exception(pieceFailure);
        decoder.EndLine();
    }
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
