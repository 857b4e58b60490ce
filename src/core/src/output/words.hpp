#pragma once
// A ROM word as writers read it from the image: its bytes in the setup's
// byte order, the fill byte where the image holds none.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "output/page_writer.hpp"
#include "output/writer.hpp"
#include "rom_image.hpp"
#include "romwright/compiler.hpp"
#include "romwright/text.hpp"

namespace romwright {

namespace detail {

// A word of Bytes bytes: its values read in one step, in the host's order,
// then turned into the setup's.
template <unsigned Bytes>
std::uint64_t WordOf(const TRomImage& image, std::uint64_t word, unsigned char fill, bool bigEndian)
{
    unsigned char values[8];
    image.ValuesOr(word * Bytes, Bytes, fill, values);
    std::uint64_t value = 0;
    for (unsigned k = 0; k < Bytes; ++k)
        value |= std::uint64_t{values[k]} << (8 * (bigEndian ? Bytes - 1 - k : k));
    return value;
}

} // namespace detail

inline std::uint64_t WordAt(const TRomImage& image, std::uint64_t word, const TWriterSetup& setup)
{
    const auto fill = static_cast<unsigned char>(setup.Fill);
    switch (setup.WordBytes) {
    case 1: return image.ValueOr(word, fill);
    case 2: return detail::WordOf<2>(image, word, fill, setup.BigEndian);
    case 4: return detail::WordOf<4>(image, word, fill, setup.BigEndian);
    default: return detail::WordOf<8>(image, word, fill, setup.BigEndian);
    }
}

// The word whose every byte is the fill byte.
inline std::uint64_t FillWord(const TWriterSetup& setup)
{
    std::uint64_t value = 0;
    for (int k = 0; k < setup.WordBytes; ++k) value = value << 8 | (setup.Fill & 0xFF);
    return value;
}

// The low digits hexadecimal digits of value, upper case, at out.
inline void PutHexDigits(char* out, std::uint64_t value, int digits)
{
    for (int i = digits - 1; i >= 0; --i, value >>= 4) out[i] = HexDigits[value & 0xF];
}

// The two digits of every byte value, so a byte costs one copy.
inline constexpr std::array<char, 512> ByteHexPairs = [] {
    std::array<char, 512> pairs{};
    for (unsigned v = 0; v < 256; ++v) {
        pairs[2 * v] = HexDigits[v >> 4];
        pairs[2 * v + 1] = HexDigits[v & 0xF];
    }
    return pairs;
}();

// value in WordBytes * 2 hexadecimal digits, upper case, at out.
inline void PutWordHex(char* out, std::uint64_t value, int wordBytes)
{
    for (int i = wordBytes - 1; i >= 0; --i, value >>= 8) std::memcpy(out + 2 * i, &ByteHexPairs[2 * (value & 0xFF)], 2);
}

// Block-wise: a writer takes the image 64 bytes at a time (Values64) and
// formats a block's words with one function chosen for the word's shape,
// so no word pays for looking up its bytes or its width again.
inline constexpr unsigned BlockBytes = 64;

#if defined(ROMWRIGHT_SSE2)
namespace detail {

// The upper-case hexadecimal digits of the bytes in v, byte k's two in
// 16-bit lane k of the first register, the high digit first; bytes 8 to 15
// in the second.
ROMWRIGHT_HOT_INLINE void HexPairs(__m128i v, __m128i& first, __m128i& second)
{
    const __m128i nibble = _mm_set1_epi8(0x0F);
    const auto digit = [](__m128i n) {
        const __m128i letter = _mm_and_si128(_mm_cmpgt_epi8(n, _mm_set1_epi8(9)), _mm_set1_epi8('A' - '0' - 10));
        return _mm_add_epi8(_mm_add_epi8(n, _mm_set1_epi8('0')), letter);
    };
    const __m128i high = digit(_mm_and_si128(_mm_srli_epi16(v, 4), nibble));
    const __m128i low = digit(_mm_and_si128(v, nibble));
    first = _mm_unpacklo_epi8(high, low);
    second = _mm_unpackhi_epi8(high, low);
}

} // namespace detail
#endif

// The 2 * Bytes digits of the word whose bytes are at word, most significant
// first, at q.
template <unsigned Bytes, bool BigEndian>
ROMWRIGHT_HOT_INLINE void PutWordDigits(char* q, const unsigned char* word)
{
#if defined(ROMWRIGHT_SSE2)
    // Four and eight bytes in one register, in one store: two bytes cost
    // less through the table.
    if constexpr (Bytes >= 4) {
        __m128i v;
        if constexpr (Bytes == 8) {
            v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(word));
        } else {
            std::uint32_t bytes = 0;
            std::memcpy(&bytes, word, Bytes);
            v = _mm_cvtsi32_si128(static_cast<int>(bytes));
        }
        __m128i pairs, unused;
        detail::HexPairs(v, pairs, unused);
        // Little-endian puts the most significant byte's pair last.
        if constexpr (!BigEndian && Bytes == 4) {
            // 0x1B: the low four pairs in reverse order (3, 2, 1, 0).
            pairs = _mm_shufflelo_epi16(pairs, 0x1B);
        } else if constexpr (!BigEndian) {
            // 0x1B: each half's four pairs in reverse order; 0x4E: then the
            // two halves swapped (their 32-bit lanes as 2, 3, 0, 1).
            pairs = _mm_shuffle_epi32(_mm_shufflehi_epi16(_mm_shufflelo_epi16(pairs, 0x1B), 0x1B), 0x4E);
        }
        if constexpr (Bytes == 8)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(q), pairs);
        else
            _mm_storel_epi64(reinterpret_cast<__m128i*>(q), pairs);
        return;
    }
#endif
    for (unsigned i = 0; i < Bytes; ++i)
        std::memcpy(q + 2 * i, &ByteHexPairs[2 * word[BigEndian ? i : Bytes - 1 - i]], 2);
}

// pick(bytes, bigEndian) for the setup's word, both as compile-time
// constants: how a writer chooses, once, the function made for its shape.
template <class TPick>
auto ForWordShape(const TWriterSetup& setup, TPick pick)
{
    using Big = std::true_type;
    using Little = std::false_type;
    using One = std::integral_constant<unsigned, 1>;
    using Two = std::integral_constant<unsigned, 2>;
    using Four = std::integral_constant<unsigned, 4>;
    using Eight = std::integral_constant<unsigned, 8>;
    switch (setup.WordBytes) {
    case 1: return pick(One{}, Little{});
    case 2: return setup.BigEndian ? pick(Two{}, Big{}) : pick(Two{}, Little{});
    case 4: return setup.BigEndian ? pick(Four{}, Big{}) : pick(Four{}, Little{});
    default: return setup.BigEndian ? pick(Eight{}, Big{}) : pick(Eight{}, Little{});
    }
}

// The words of a block, each as its 2 * Bytes digits then end (two bytes
// stored, endLength of them kept: the caller leaves one byte of room past
// the last); where the text ends.
template <unsigned Bytes, bool BigEndian>
char* PutBlockWords(char* q, const unsigned char* values, unsigned words, const char* end, std::size_t endLength)
{
    for (unsigned w = 0; w < words; ++w, values += Bytes) {
        PutWordDigits<Bytes, BigEndian>(q, values);
        q += 2 * Bytes;
        std::memcpy(q, end, 2);
        q += endLength;
    }
    return q;
}

using TPutBlockWords = char* (*)(char*, const unsigned char*, unsigned, const char*, std::size_t);

inline TPutBlockWords BlockWordsFor(const TWriterSetup& setup)
{
    return ForWordShape(setup, [](auto bytes, auto big) -> TPutBlockWords {
        return PutBlockWords<decltype(bytes)::value, decltype(big)::value>;
    });
}

// A line that gives a word and its address in hexadecimal, made for one
// address after another from a template copied whole. The address's higher
// digits are put in the template when they change, the two lowest in each
// copy: putting every digit in the template for each line would stall the
// copy that reads it back.
class TAddressedLine {
public:
    static constexpr std::size_t Room = 64; // the copy's size, and the longest line

    // text holds the address's digits at addrAt and the word's at wordAt.
    TAddressedLine(std::string_view text, std::size_t addrAt, int addrDigits, std::size_t wordAt)
        : length_(text.size()), addrAt_(addrAt), wordAt_(wordAt), digits_(addrDigits)
    {
        if (text.size() > Room) throw std::length_error("line longer than its template");
        std::memset(text_, ' ', Room);
        std::memcpy(text_, text.data(), text.size());
    }
    std::size_t Length() const { return length_; }
    // How far the stores of count lines reach.
    std::size_t Reach(unsigned count) const { return (count - 1) * length_ + Room; }

    // The words of count words from address addr, a line each, their bytes
    // at values; where the text ends. Up to Room bytes past the last line's
    // start are written to.
    template <unsigned Bytes, bool BigEndian>
    char* Put(char* q, const unsigned char* values, std::uint64_t addr, unsigned count)
    {
        // The copy as short as the line allows: most lines are short.
        if (length_ <= 16) return PutEach<Bytes, BigEndian, 16>(q, values, addr, count);
        if (length_ <= 32) return PutEach<Bytes, BigEndian, 32>(q, values, addr, count);
        return PutEach<Bytes, BigEndian, Room>(q, values, addr, count);
    }

private:
    template <unsigned Bytes, bool BigEndian, std::size_t Copy>
    char* PutEach(char* q, const unsigned char* values, std::uint64_t addr, unsigned count)
    {
        // In locals: the stores into the text would make the compiler read
        // every member again for each line. Only what every line needs: the
        // rest is read where the higher digits change.
        const std::size_t length = length_, wordAt = wordAt_;
        const std::size_t lowAt = digits_ >= 2 ? addrAt_ + static_cast<std::size_t>(digits_) - 2 : addrAt_;
        const bool pair = digits_ >= 2;
        std::uint64_t high = high_;
        for (unsigned w = 0; w < count; ++w, values += Bytes, ++addr) {
            if (addr >> 8 != high) [[unlikely]] {
                high = addr >> 8;
                PutHexDigits(text_ + addrAt_, addr, digits_);
            }
            std::memcpy(q, text_, Copy);
            if (pair)
                std::memcpy(q + lowAt, &ByteHexPairs[2 * (addr & 0xFF)], 2);
            else
                q[lowAt] = HexDigits[addr & 0xF];
            PutWordDigits<Bytes, BigEndian>(q + wordAt, values);
            q += length;
        }
        high_ = high;
        return q;
    }

    char text_[Room];
    std::size_t length_, addrAt_, wordAt_;
    int digits_;
    std::uint64_t high_ = ~std::uint64_t{0};
};

using TPutAddressedLines = char* (TAddressedLine::*)(char*, const unsigned char*, std::uint64_t, unsigned);

inline TPutAddressedLines AddressedLinesFor(const TWriterSetup& setup)
{
    return ForWordShape(setup, [](auto bytes, auto big) -> TPutAddressedLines {
        return &TAddressedLine::Put<decltype(bytes)::value, decltype(big)::value>;
    });
}

// The 64 bytes from at, a multiple of 64, as Values64 gives them, but the
// fill past the depth's last word.
inline const unsigned char* BlockValues(const TRomImage& image, const TWriterSetup& setup, std::uint64_t at,
                                        unsigned char* scratch)
{
    const auto fill = static_cast<unsigned char>(setup.Fill);
    const std::uint64_t end = setup.Depth * static_cast<std::uint64_t>(setup.WordBytes);
    if (at + BlockBytes <= end) return image.Values64(at, fill, scratch);
    for (unsigned k = 0; k < BlockBytes; ++k)
        scratch[k] = at + k < end ? static_cast<unsigned char>(image.ValueOr(at + k, fill)) : fill;
    return scratch;
}

// Bit j set where the j-th word of a block holds a byte of data; held has
// a bit per address.
inline std::uint64_t WordsHeld(std::uint64_t held, unsigned wordBytes)
{
    if (wordBytes == 1) return held;
    const std::uint64_t all = (std::uint64_t{1} << wordBytes) - 1;
    std::uint64_t words = 0;
    for (unsigned j = 0; j < BlockBytes / wordBytes; ++j) words |= std::uint64_t{((held >> (j * wordBytes)) & all) != 0} << j;
    return words;
}

// Bit j set where word first + j, below the depth, holds a byte of data;
// first is a multiple of a block's words.
inline std::uint64_t HeldWordsFrom(const TRomImage& image, const TWriterSetup& setup, std::uint64_t first)
{
    const auto wordBytes = static_cast<unsigned>(setup.WordBytes);
    std::uint64_t held = WordsHeld(image.Held64(first * wordBytes), wordBytes);
    if (setup.Depth - first < 64) held &= (std::uint64_t{1} << (setup.Depth - first)) - 1;
    return held;
}

// Hands words(first, values, count) each stretch of consecutive words up to
// depth that hold a byte of data, in address order, their bytes at values
// (the fill where a word's byte holds none). Stops when words gives false,
// and then gives false itself.
template <class TWords>
bool ForEachHeldStretch(const TRomImage& image, const TWriterSetup& setup, TWords&& words)
{
    const auto wordBytes = static_cast<unsigned>(setup.WordBytes);
    unsigned char scratch[BlockBytes];
    for (std::uint64_t first = 0; first < setup.Depth; first += BlockBytes / wordBytes) {
        std::uint64_t held = HeldWordsFrom(image, setup, first);
        if (held == 0) continue;
        const unsigned char* const values = BlockValues(image, setup, first * wordBytes, scratch);
        while (held != 0) {
            const auto at = static_cast<unsigned>(std::countr_zero(held));
            const auto n = static_cast<unsigned>(std::countr_one(held >> at));
            if (!words(first + at, values + at * wordBytes, n)) return false;
            held = at + n >= 64 ? 0 : held & ~((std::uint64_t{1} << (at + n)) - 1);
        }
    }
    return true;
}

#if defined(ROMWRIGHT_SSE2)
namespace detail {

// A block's one-byte words as lines of their two digits and the two
// characters of end, four lines a store (a line of three characters is made
// as fast by the copies of the byte lines' table).
ROMWRIGHT_HOT_INLINE char* PutByteLines(char* q, const unsigned char* values, const char* end)
{
    std::uint16_t ends;
    std::memcpy(&ends, end, 2);
    const __m128i e = _mm_set1_epi16(static_cast<short>(ends));
    for (unsigned k = 0; k < BlockBytes; k += 16, q += 64) {
        __m128i first, second;
        HexPairs(_mm_loadu_si128(reinterpret_cast<const __m128i*>(values + k)), first, second);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(q), _mm_unpacklo_epi16(first, e));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(q + 16), _mm_unpackhi_epi16(first, e));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(q + 32), _mm_unpacklo_epi16(second, e));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(q + 48), _mm_unpackhi_epi16(second, e));
    }
    return q;
}

} // namespace detail
#endif

// The memory files that are a head and then every word from address 0, one a
// line, each line ending in lineEnd and the last one in lastEnd (each one
// or two characters).
class TWordLinesWriter : public TRomWriter {
public:
    TWordLinesWriter(const TRomImage& image, const TWriterSetup& setup, std::string head, std::string_view lineEnd,
                     std::string_view lastEnd)
        : image_(image), setup_(setup), head_(std::move(head)), lineEnd_(lineEnd), lastEnd_(lastEnd),
          putWords_(BlockWordsFor(setup))
    {
        if (lineEnd.empty() || lineEnd.size() > 2 || lastEnd.empty() || lastEnd.size() > 2)
            throw std::invalid_argument("a line end of one or two characters");
        for (unsigned v = 0; v < 256; ++v) {
            const char line[4] = {ByteHexPairs[2 * v], ByteHexPairs[2 * v + 1], lineEnd_[0], lineEnd_.back()};
            std::memcpy(&byteLines_[v], line, 4);
        }
        // A block of nothing but fill, made once.
        unsigned char fill[BlockBytes];
        std::memset(fill, setup.Fill, BlockBytes);
        const char ends[2] = {lineEnd_[0], lineEnd_.back()};
        const char* const end =
            putWords_(fillBlock_.data(), fill, BlockBytes / static_cast<unsigned>(setup.WordBytes), ends, lineEnd_.size());
        fillBlockSize_ = static_cast<std::size_t>(end - fillBlock_.data());
    }

    void Write(const TWriteChunk& write, std::span<char> buffer, const bool* enough) const override
    {
        detail::TPageWriter out(buffer, write, enough);
        out.Put(head_);
        unsigned char scratch[BlockBytes];
        const char lineEnd[2] = {lineEnd_[0], lineEnd_.back()};
        const char lastEnd[2] = {lastEnd_[0], lastEnd_.back()};
        const auto fill = static_cast<unsigned char>(setup_.Fill);
        const auto wordBytes = static_cast<unsigned>(setup_.WordBytes);
        const unsigned blockWords = BlockBytes / wordBytes;
        // A block's lines, and the byte the last end's two-byte store
        // reaches past.
        const std::size_t blockReach = blockWords * (Digits() + lineEnd_.size()) + 1;
        // Whole blocks up to the last word, whose end differs; then the rest
        // a word at a time.
        std::uint64_t word = 0;
        for (; word + blockWords < setup_.Depth; word += blockWords) {
            char* const text = out.Start(blockReach);
            if (image_.Held64(word * wordBytes) == 0) {
                // Most of a large memory with little data.
                std::memcpy(text, fillBlock_.data(), fillBlockSize_);
                if (!out.Take(text, text + fillBlockSize_)) return;
                continue;
            }
            const unsigned char* const values = image_.Values64(word * wordBytes, fill, scratch);
            char* end = text;
            if (wordBytes == 1) {
#if defined(ROMWRIGHT_SSE2)
                if (lineEnd_.size() == 2) {
                    end = detail::PutByteLines(text, values, lineEnd);
                    if (!out.Take(text, end)) return;
                    continue;
                }
#endif
                // A byte's line in one copy.
                const std::size_t length = 2 + lineEnd_.size();
                for (unsigned k = 0; k < BlockBytes; ++k, end += length) std::memcpy(end, &byteLines_[values[k]], 4);
            } else {
                end = putWords_(text, values, blockWords, lineEnd, lineEnd_.size());
            }
            if (!out.Take(text, end)) return;
        }
        for (; word < setup_.Depth; ++word) {
            unsigned char values[8];
            image_.ValuesOr(word * wordBytes, wordBytes, fill, values);
            const bool last = word + 1 == setup_.Depth;
            char* const text = out.Start(Digits() + 2);
            if (!out.Take(text, putWords_(text, values, 1, last ? lastEnd : lineEnd,
                                          last ? lastEnd_.size() : lineEnd_.size())))
                return;
        }
        out.Finish();
    }

private:
    std::size_t Digits() const { return 2 * static_cast<std::size_t>(setup_.WordBytes); }

    const TRomImage& image_;
    TWriterSetup setup_;
    std::string head_, lineEnd_, lastEnd_;
    TPutBlockWords putWords_;
    std::array<std::uint32_t, 256> byteLines_; // a byte's digits and lineEnd
    std::array<char, BlockBytes * 4 + 1> fillBlock_;
    std::size_t fillBlockSize_;
};

} // namespace romwright
