#include "romwright/hex_line.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "romwright/errors.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace romwright {

namespace {

constexpr unsigned char NotHex = 0xFF;

bool AllBlanks(std::string_view text)
{
    const char* p = text.data();
    const char* const end = p + text.size();
#if defined(__SSE2__)
    const __m128i sp = _mm_set1_epi8(' '), tab = _mm_set1_epi8('\t');
    for (; end - p >= 16; p += 16) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        if (_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(c, sp), _mm_cmpeq_epi8(c, tab))) != 0xFFFF) return false;
    }
#endif
    for (; p < end; ++p)
        if (*p != ' ' && *p != '\t') return false;
    return true;
}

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

#if defined(__SSE2__)
// Calls eight(at) for the groups of eight from 0 until one says false; a last
// short group goes back to overlap the one before, which only redoes some.
// Needs count >= 8.
template <class TEight>
bool InEights(std::size_t count, TEight eight)
{
    std::size_t k = 0;
    for (; k + 8 <= count; k += 8)
        if (!eight(k)) return false;
    return k == count || eight(count - 8);
}

// Eight pairs of hexadecimal digits at p as eight 16-bit lanes holding the
// bytes; false when any character is no hexadecimal digit.
inline bool DecodeEight(const char* p, __m128i& pairs)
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
    pairs = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(nibble, _mm_set1_epi16(0x00FF)), 4), _mm_srli_epi16(nibble, 8));
    return true;
}
#endif

// Turns count pairs of hexadecimal digits at p into bytes; false when any
// character is no hexadecimal digit.
bool DecodeHexBytes(const char* p, std::size_t count, unsigned char* out)
{
#if defined(__SSE2__)
    if (count >= 8)
        return InEights(count, [p, out](std::size_t at) {
            __m128i pairs;
            if (!DecodeEight(p + 2 * at, pairs)) return false;
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + at), _mm_packus_epi16(pairs, pairs));
            return true;
        });
#endif
    for (std::size_t k = 0; k < count; ++k) {
        const int value = PairOf(p + 2 * k);
        if (value < 0) return false;
        out[k] = static_cast<unsigned char>(value);
    }
    return true;
}

// The count pairs at p are hexadecimal and each equals the value its cell
// already holds (a cell without a value holds -1, which equals no byte).
bool DecodedEqual(const char* p, std::size_t count, const std::int16_t* cells)
{
#if defined(__SSE2__)
    if (count >= 8)
        return InEights(count, [p, cells](std::size_t at) {
            __m128i pairs;
            const __m128i have = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + at));
            return DecodeEight(p + 2 * at, pairs) && _mm_movemask_epi8(_mm_cmpeq_epi16(pairs, have)) == 0xFFFF;
        });
#endif
    for (std::size_t k = 0; k < count; ++k) {
        const int value = PairOf(p + 2 * k);
        if (value < 0 || cells[k] != value) return false;
    }
    return true;
}

// Every cell already holds the byte at its place.
bool SameValues(const std::int16_t* cells, const unsigned char* bytes, std::size_t count)
{
#if defined(__SSE2__)
    if (count >= 8)
        return InEights(count, [cells, bytes](std::size_t at) {
            const __m128i wide =
                _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes + at)), _mm_setzero_si128());
            const __m128i have = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + at));
            return _mm_movemask_epi8(_mm_cmpeq_epi16(wide, have)) == 0xFFFF;
        });
#endif
    for (std::size_t k = 0; k < count; ++k)
        if (cells[k] != bytes[k]) return false;
    return true;
}

[[noreturn]] void ThrowNotAnInteger(std::string_view field)
{
    std::string text = "''$";
    text += field;
    text += "'' is not a valid integer value";
    throw ERomwrightError(text);
}

std::string_view WithoutTrailingBlanks(std::string_view line)
{
    std::size_t n = line.size();
    while (n > 0 && IsBlank(line[n - 1])) --n;
    return line.substr(0, n);
}

// Positions (1-based) 8 and 9 hold "00".
inline bool IsDataRecord(std::string_view line)
{
    return line.size() >= 9 && line[7] == '0' && line[8] == '0';
}

} // namespace

THexDecoder::THexDecoder(TVhdlLines& lines, int memorySizeBytes)
    // Addresses stop below 2^24 in the line list.
    : lines_(lines), memorySizeBytes_(std::clamp(memorySizeBytes, 0, 1 << 24))
{
    lines_.ReserveBranches(static_cast<std::size_t>(memorySizeBytes_));
}

void THexDecoder::DecodeAddress(const char* field)
{
    unsigned addr = 0;
    for (int k = 0; k < 4; ++k) {
        const unsigned d = HexOf(field[k]);
        if (d == NotHex) ThrowNotAnInteger(std::string_view(field, 4));
        addr = addr << 4 | d;
    }
    CurrentAddr = addr;
}

void THexDecoder::Emit(std::int64_t addr, unsigned value)
{
    if (addr >= memorySizeBytes_) return; // too small anyway; keeping it would cost memory
    const int have = lines_.BranchValue(addr);
    if (have < 0) {
        lines_.AddBranch(addr, value);
    } else if (static_cast<unsigned>(have) != value) {
        // Two choices of one value make the case statement illegal VHDL.
        throw ERomwrightError("Address " + std::to_string(addr) + " has two values: " +
                              std::to_string(have) + " and " + std::to_string(value));
    }
}

void THexDecoder::DecodePairs(const char* p, std::size_t pairs)
{
    unsigned char bytes[64];
    while (pairs > 0) {
        const std::size_t n = std::min<std::size_t>(pairs, sizeof bytes);
        if (!DecodeHexBytes(p, n, bytes)) {
            // Pair by pair, so that what comes first, a bad pair or a
            // conflicting value, is the error that is told.
            for (std::size_t k = 0; k < n; ++k, p += 2) {
                const int value = PairOf(p);
                if (value < 0) ThrowNotAnInteger(std::string_view(p, 2));
                if (CurrentAddr > MaxAddr) MaxAddr = CurrentAddr;
                Emit(CurrentAddr++, static_cast<unsigned>(value));
            }
        }
        EmitBytes(bytes, n);
        p += 2 * n;
        pairs -= n;
    }
}

void THexDecoder::EmitBytes(const unsigned char* bytes, std::size_t count)
{
    if (count == 0) return;
    const std::int64_t first = CurrentAddr;
    const std::int64_t last = first + static_cast<std::int64_t>(count) - 1;
    if (last > MaxAddr) MaxAddr = last;
    CurrentAddr = last + 1;
    // Repeated images write the same values again; that costs one compare.
    if (last < memorySizeBytes_) {
        if (SameValues(lines_.Values() + first, bytes, count)) return;
        if (!lines_.AnyBranch(first, count)) {
            lines_.AddBranches(first, bytes, count);
            return;
        }
    }
    for (std::size_t k = 0; k < count; ++k) Emit(first + static_cast<std::int64_t>(k), bytes[k]);
}

const char* THexDecoder::ParseWellFormedLine(const char* p, const char* end)
{
    if (end - p < 12 || p[0] != ':') return nullptr;
    const unsigned hi = HexOf(p[1]);
    const unsigned lo = HexOf(p[2]);
    if ((hi | lo) > 15) return nullptr;
    const std::size_t count = hi << 4 | lo;
    const std::size_t length = 11 + 2 * count;
    if (static_cast<std::size_t>(end - p) <= length) return nullptr;
    const char* next = p + length;
    if (*next == '\r' && next + 1 < end) ++next;
    if (*next != '\n') return nullptr;
    const unsigned a3 = HexOf(p[3]), a2 = HexOf(p[4]), a1 = HexOf(p[5]), a0 = HexOf(p[6]);
    const unsigned type = HexOf(p[7]) | HexOf(p[8]);
    if ((a3 | a2 | a1 | a0 | type | HexOf(p[length - 2]) | HexOf(p[length - 1])) > 15) return nullptr;
    unsigned char data[255];
    if (type != 0) {
        // Not data, but still one line only if every character is a digit.
        return DecodeHexBytes(p + 9, count, data) ? next + 1 : nullptr;
    }
    const std::int64_t addr = a3 << 12 | a2 << 8 | a1 << 4 | a0;
    const std::int64_t last = addr + static_cast<std::int64_t>(count) - 1;
    // Repeated images give the same values again: decoded and compared in
    // registers, they cost no store.
    if (count > 0 && last < memorySizeBytes_ && DecodedEqual(p + 9, count, lines_.Values() + addr)) {
        if (last > MaxAddr) MaxAddr = last;
        CurrentAddr = last + 1;
        return next + 1;
    }
    if (!DecodeHexBytes(p + 9, count, data)) return nullptr;
    CurrentAddr = addr;
    EmitBytes(data, count);
    return next + 1;
}

int THexDecoder::ParseHexLine(std::string_view line)
{
    line = WithoutTrailingBlanks(line);
    if (!IsDataRecord(line)) return -1;
    DecodeAddress(line.data() + 3);
    // Pairs start at position 10 and end before the two checksum characters.
    if (line.size() > 11) DecodePairs(line.data() + 9, (line.size() - 11) / 2);
    return 0;
}

void THexDecoder::BeginLine()
{
    phase_ = TPhase::Header;
    tail_.clear();
    base_ = 1;
    heldBlanks_ = 0;
}

// Everything up to position lastKnown belongs to the record, so every pair
// that has two more characters before lastKnown is data, not checksum.
void THexDecoder::ProcessTail(std::int64_t lastKnown)
{
    if (phase_ == TPhase::Header) {
        if (lastKnown < 9) return;
        const std::string_view head(tail_.data(), std::min<std::size_t>(tail_.size(), 9));
        if (!IsDataRecord(head)) {
            phase_ = TPhase::Skip;
            tail_.clear();
            return;
        }
        DecodeAddress(tail_.data() + 3);
        phase_ = TPhase::Data;
        tail_.erase(0, 9);
        base_ = 10;
    }
    if (phase_ == TPhase::Data && lastKnown - 3 >= base_) {
        const auto certain = static_cast<std::size_t>((lastKnown - 3 - base_) / 2 + 1);
        const std::size_t pairs = std::min(certain, tail_.size() / 2);
        DecodePairs(tail_.data(), pairs);
        tail_.erase(0, pairs * 2);
        base_ += static_cast<std::int64_t>(pairs * 2);
    }
}

void THexDecoder::FeedLine(std::string_view piece)
{
    if (phase_ == TPhase::Skip || piece.empty()) return;
    if (heldBlanks_ > 0 && AllBlanks(piece)) {
        heldBlanks_ += piece.size(); // the held run goes on
        return;
    }
    if (heldBlanks_ > 0) {
        // The held run of blanks lies inside the record after all. Its first
        // characters already make the line no data record or a bad field, so
        // the dropped rest of the run never has to be seen.
        ProcessTail(INT64_MAX);
        if (phase_ != TPhase::Skip) ThrowNotAnInteger(std::string_view(tail_).substr(0, 2));
        return;
    }
    tail_.append(piece);
    if (tail_.size() < LongLineChunk) return;

    const auto last = tail_.find_last_not_of(" \t");
    ProcessTail(last == std::string::npos ? 0 : base_ + static_cast<std::int64_t>(last));
    if (phase_ == TPhase::Skip) return;
    // Left now: the last few characters of the record and a run of blanks
    // that may still turn out to be trailing; keep only the head of the run.
    constexpr std::size_t BlankHead = 12;
    const auto lastNow = tail_.find_last_not_of(" \t");
    const std::size_t keep = (lastNow == std::string::npos ? 0 : lastNow + 1) + BlankHead;
    if (tail_.size() > keep) {
        heldBlanks_ += tail_.size() - keep;
        tail_.resize(keep);
    }
}

int THexDecoder::EndLine()
{
    if (phase_ == TPhase::Skip) return -1;
    const auto last = tail_.find_last_not_of(" \t");
    if (last == std::string::npos && phase_ == TPhase::Header) return -1;
    const std::int64_t lineEnd =
        last == std::string::npos ? base_ - 1 : base_ + static_cast<std::int64_t>(last);
    ProcessTail(lineEnd);
    return phase_ == TPhase::Data ? 0 : -1;
}

} // namespace romwright
