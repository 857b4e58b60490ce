#include "romwright/hex_line.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>
#include <string>

#include "romwright/errors.hpp"
#include "simd.hpp"

namespace romwright {

namespace {

constexpr unsigned char NotHex = 0xFF;

struct THexTable {
    std::array<unsigned char, 256> value{};
    constexpr THexTable()
    {
        for (auto& v : value) v = NotHex;
        for (int c = '0'; c <= '9'; ++c) value[c] = static_cast<unsigned char>(c - '0');
        for (int c = 'A'; c <= 'F'; ++c) value[c] = static_cast<unsigned char>(c - 'A' + 10);
        for (int c = 'a'; c <= 'f'; ++c) value[c] = static_cast<unsigned char>(c - 'a' + 10);
    }
};
constexpr THexTable Hex;

inline unsigned HexOf(char c) { return Hex.value[static_cast<unsigned char>(c)]; }

inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The byte a pair of hexadecimal digits gives, or -1.
inline int PairOf(const char* p)
{
    const unsigned hi = HexOf(p[0]);
    const unsigned lo = HexOf(p[1]);
    return (hi | lo) > 15 ? -1 : static_cast<int>(hi << 4 | lo);
}

#if defined(ROMWRIGHT_SSE2)
// Eight pairs of hexadecimal digits at p into eight bytes at out; false when
// any character is no hexadecimal digit.
inline bool DecodeEight(const char* p, unsigned char* out)
{
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i digit = _mm_sub_epi8(c, _mm_set1_epi8('0'));
    const __m128i isDigit = _mm_cmpeq_epi8(_mm_min_epu8(digit, _mm_set1_epi8(9)), digit);
    const __m128i letter = _mm_sub_epi8(_mm_or_si128(c, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
    const __m128i isLetter = _mm_cmpeq_epi8(_mm_min_epu8(letter, _mm_set1_epi8(5)), letter);
    if (_mm_movemask_epi8(_mm_or_si128(isDigit, isLetter)) != 0xFFFF) return false;
    const __m128i nibble = _mm_or_si128(_mm_and_si128(isDigit, digit),
                                        _mm_andnot_si128(isDigit, _mm_add_epi8(letter, _mm_set1_epi8(10))));
    // Each 16-bit lane holds a pair, its high nibble in the lane's low byte.
    const __m128i pairs =
        _mm_or_si128(_mm_slli_epi16(_mm_and_si128(nibble, _mm_set1_epi16(0x00FF)), 4), _mm_srli_epi16(nibble, 8));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(pairs, pairs));
    return true;
}
#endif

// Turns count pairs of hexadecimal digits at p into bytes; the number of
// pairs decoded before the first that is not hexadecimal, count when none.
std::size_t DecodeHexBytes(const char* p, std::size_t count, unsigned char* out)
{
    std::size_t k = 0;
#if defined(ROMWRIGHT_SSE2)
    for (; k + 8 <= count; k += 8)
        if (!DecodeEight(p + 2 * k, out + k)) break;
#endif
    for (; k < count; ++k) {
        const int value = PairOf(p + 2 * k);
        if (value < 0) return k;
        out[k] = static_cast<unsigned char>(value);
    }
    return count;
}

[[noreturn]] void ThrowNotAnInteger(std::string_view field)
{
    std::string text = "''$";
    text += field;
    text += "'' is not a valid integer value";
    throw ERomwrightError(text);
}

} // namespace

int THexDecoder::ParseHexLine(std::string_view line)
{
    BeginLine();
    FeedLine(line);
    return EndLine();
}

void THexDecoder::BeginLine()
{
    phase_ = TPhase::Header;
    headSize_ = 0;
    heldSize_ = 0;
    blanks_ = 0;
}

int THexDecoder::EndLine()
{
    // What is still held is the checksum, or trailing blanks.
    return phase_ == TPhase::Data ? 0 : -1;
}

void THexDecoder::FeedLine(std::string_view piece)
{
    if (phase_ == TPhase::Header) {
        if (headSize_ == 0 && piece.size() >= 9) {
            StartRecord(piece.data());
            piece.remove_prefix(9);
        } else {
            const std::size_t n = std::min(piece.size(), 9 - headSize_);
            std::memcpy(head_ + headSize_, piece.data(), n);
            headSize_ += n;
            piece.remove_prefix(n);
            if (headSize_ < 9) return;
            StartRecord(head_);
        }
    }
    if (phase_ == TPhase::Data && !piece.empty()) FeedData(piece);
}

// Positions 1-9 are there: positions 8 and 9 holding "00" make a data record
// (being no blanks, they are never trailing), addressed by positions 4-7.
void THexDecoder::StartRecord(const char* head)
{
    if (head[7] != '0' || head[8] != '0') {
        phase_ = TPhase::Skip;
        return;
    }
    unsigned addr = 0;
    for (int k = 3; k < 7; ++k) {
        const unsigned d = HexOf(head[k]);
        if (d == NotHex) ThrowNotAnInteger(std::string_view(head + 3, 4));
        addr = addr << 4 | d;
    }
    currentAddr_ = addr;
    phase_ = TPhase::Data;
}

// Looks at the undecided characters U: the held ones, the held blanks, then
// the piece. The pair at U[j] is data when a character other than a blank
// stands at U[j + 3] or later.
void THexDecoder::FeedData(std::string_view piece)
{
    std::size_t last = piece.size();
    while (last > 0 && IsBlank(piece[last - 1])) --last;
    if (last == 0) {
        // Trailing, unless more follows.
        if (blanks_ < sizeof blankHead_) {
            const auto have = static_cast<std::size_t>(blanks_);
            std::memcpy(blankHead_ + have, piece.data(), std::min(piece.size(), sizeof blankHead_ - have));
        }
        blanks_ += piece.size();
        return;
    }
    --last;

    const std::size_t held = heldSize_;
    if (blanks_ > 4) {
        // The run is inside the record after all, and the pair at its start
        // is data: decoding up to it fails there.
        char bridge[8];
        std::memcpy(bridge, held_, held);
        std::memcpy(bridge + held, blankHead_, 4);
        DecodePairs(bridge, (held + 4) / 2);
        throw std::logic_error("a blank decoded as a hexadecimal digit");
    }
    const auto blanks = static_cast<std::size_t>(blanks_);
    const auto at = [&](std::size_t i) { return i < held ? held_[i] : i < held + blanks ? blankHead_[i - held] : piece[i - held - blanks]; };
    const std::size_t q = held + blanks + last; // the last character that is no blank
    const std::size_t pairs = q >= 3 ? (q - 3) / 2 + 1 : 0;

    std::size_t done = 0;
    if (held + blanks > 0) {
        // The pairs that begin before the piece, one reaching into it.
        char bridge[8] = {};
        const std::size_t length = (held + blanks + 1) & ~std::size_t{1};
        for (std::size_t i = 0; i < length; ++i) bridge[i] = at(i);
        done = std::min(pairs, length / 2);
        DecodePairs(bridge, done);
    }
    if (pairs > done) DecodePairs(piece.data() + (2 * done - held - blanks), pairs - done);

    char next[3];
    const std::size_t keep = q + 1 - 2 * pairs;
    for (std::size_t i = 0; i < keep; ++i) next[i] = at(2 * pairs + i);
    std::memcpy(held_, next, keep);
    heldSize_ = keep;
    blanks_ = piece.size() - last - 1;
    std::memcpy(blankHead_, piece.data() + last + 1, std::min<std::size_t>(blanks_, sizeof blankHead_));
}

void THexDecoder::DecodePairs(const char* p, std::size_t pairs)
{
    unsigned char bytes[64];
    while (pairs > 0) {
        const std::size_t n = std::min<std::size_t>(pairs, sizeof bytes);
        const std::size_t good = DecodeHexBytes(p, n, bytes);
        // The bytes before a bad pair first: a value they conflict with is
        // the earlier problem.
        image_.Put(currentAddr_, bytes, good);
        currentAddr_ += static_cast<std::int64_t>(good);
        if (good < n) ThrowNotAnInteger(std::string_view(p + 2 * good, 2));
        p += 2 * n;
        pairs -= n;
    }
}

} // namespace romwright
