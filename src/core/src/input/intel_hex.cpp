#include "input/intel_hex.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "input/record_rules.hpp"
#include "romwright/errors.hpp"
#include "romwright/text.hpp"
#include "romwright/compiler.hpp"


namespace romwright {

namespace {

inline unsigned HexOf(char c) { return HexDigitValue(c); }

// Where a record's fields stand: start code, byte count, address (positions
// 4-7), type (8-9), then the data pairs; an extended address record's upper
// address ends at position 13.
constexpr std::size_t RecordHead = 9;
constexpr std::size_t ExtendedAddressEnd = 13;

inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The byte a pair of hexadecimal digits gives, or -1.
inline int PairOf(const char* p)
{
    const unsigned hi = HexOf(p[0]);
    const unsigned lo = HexOf(p[1]);
    return (hi | lo) > 15 ? -1 : static_cast<int>(hi << 4 | lo);
}

#if defined(ROMWRIGHT_SSE2)
// The nibbles of 16 characters, and in ok the lanes that are hexadecimal digits.
ROMWRIGHT_HOT_INLINE __m128i Nibbles(__m128i c, __m128i& ok)
{
    const __m128i digit = _mm_sub_epi8(c, _mm_set1_epi8('0'));
    const __m128i isDigit = _mm_cmpeq_epi8(_mm_min_epu8(digit, _mm_set1_epi8(9)), digit);
    const __m128i letter = _mm_sub_epi8(_mm_or_si128(c, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
    const __m128i isLetter = _mm_cmpeq_epi8(_mm_min_epu8(letter, _mm_set1_epi8(5)), letter);
    ok = _mm_or_si128(isDigit, isLetter);
    return _mm_or_si128(_mm_and_si128(isDigit, digit),
                        _mm_andnot_si128(isDigit, _mm_add_epi8(letter, _mm_set1_epi8(10))));
}

// Eight pairs as eight 16-bit lanes holding the bytes.
ROMWRIGHT_HOT_INLINE __m128i Pairs(__m128i nibble)
{
    // A pair's high nibble is in the lane's low byte.
    return _mm_or_si128(_mm_slli_epi16(_mm_and_si128(nibble, _mm_set1_epi16(0x00FF)), 4), _mm_srli_epi16(nibble, 8));
}
#endif

// Turns count pairs of hexadecimal digits at p into bytes; the number of
// pairs decoded before the first that is not hexadecimal, count when none.
ROMWRIGHT_HOT_INLINE std::size_t DecodeHexBytes(const char* p, std::size_t count, unsigned char* out)
{
    std::size_t k = 0;
#if defined(ROMWRIGHT_SSE2)
    for (; k + 16 <= count; k += 16) {
        __m128i ok0, ok1;
        const __m128i n0 = Nibbles(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2 * k)), ok0);
        const __m128i n1 = Nibbles(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2 * k + 16)), ok1);
        if (_mm_movemask_epi8(_mm_and_si128(ok0, ok1)) != 0xFFFF) break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_packus_epi16(Pairs(n0), Pairs(n1)));
    }
    for (; k + 8 <= count; k += 8) {
        __m128i ok;
        const __m128i n = Nibbles(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2 * k)), ok);
        if (_mm_movemask_epi8(ok) != 0xFFFF) break;
        const __m128i pairs = Pairs(n);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + k), _mm_packus_epi16(pairs, pairs));
    }
#endif
    for (; k < count; ++k) {
        const int value = PairOf(p + 2 * k);
        if (value < 0) return k;
        out[k] = static_cast<unsigned char>(value);
    }
    return count;
}

} // namespace

// Positions 1-9 are there: positions 8 and 9 holding "00" make a data record
// (being no blanks, they are never trailing), addressed by positions 4-7.
ROMWRIGHT_HOT_INLINE void THexDecoder::StartRecord(const char* head)
{
    if (head[7] != '0' || head[8] != '0') {
        phase_ = TPhase::Skip;
        return;
    }
    const unsigned a3 = HexOf(head[3]), a2 = HexOf(head[4]), a1 = HexOf(head[5]), a0 = HexOf(head[6]);
    if ((a3 | a2 | a1 | a0) > 15) ThrowNotAnInteger(std::string_view(head + 3, 4));
    currentAddr_ = offset_ + (a3 << 12 | a2 << 8 | a1 << 4 | a0);
    phase_ = TPhase::Data;
}

// Looks at the undecided characters U: the held ones, the held blanks, then
// the piece. The pair at U[j] is data when a character other than a blank
// stands at U[j + 3] or later.
ROMWRIGHT_HOT_INLINE void THexDecoder::FeedData(std::string_view piece, bool whole)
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
    if (held == 0 && blanks_ == 0) {
        // Nothing held: every line that comes whole. The same rule, with U
        // the piece itself.
        const std::size_t pairs = last >= 3 ? (last - 3) / 2 + 1 : 0;
        DecodePairs(piece.data(), pairs);
        if (!whole) Hold(piece.substr(2 * pairs), last + 1 - 2 * pairs);
        return;
    }
    FeedAfterHeld(piece, last);
}

void THexDecoder::FeedAfterHeld(std::string_view piece, std::size_t last)
{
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
    for (std::size_t i = 0; i < keep; ++i) held_[i] = next[i];
    heldSize_ = keep;
    SetBlanks(piece.substr(last + 1));
}

// Holds the first keep characters of rest, the undecided tail of the
// piece's record, and the blanks after them.
ROMWRIGHT_HOT_INLINE void THexDecoder::Hold(std::string_view rest, std::size_t keep)
{
    for (std::size_t i = 0; i < keep; ++i) held_[i] = rest[i];
    heldSize_ = keep;
    SetBlanks(rest.substr(keep));
}

ROMWRIGHT_HOT_INLINE void THexDecoder::SetBlanks(std::string_view blanks)
{
    blanks_ = blanks.size();
    for (std::size_t i = 0; i < blanks.size() && i < sizeof blankHead_; ++i) blankHead_[i] = blanks[i];
}

ROMWRIGHT_HOT_INLINE void THexDecoder::DecodePairs(const char* p, std::size_t pairs)
{
#if defined(ROMWRIGHT_SSE2)
    // Sixteen pairs at a time stay in registers from the characters to the
    // image's compare; anything else takes the general steps below.
    for (; pairs >= 16 && currentAddr_ + 16 <= wrapAt_; pairs -= 16, p += 32) {
        __m128i ok0, ok1;
        const __m128i n0 = Nibbles(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), ok0);
        const __m128i n1 = Nibbles(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)), ok1);
        if (_mm_movemask_epi8(_mm_and_si128(ok0, ok1)) != 0xFFFF) break;
        if (currentAddr_ < 0) [[unlikely]] ThrowBelowBase();
        image_.Put16(currentAddr_, _mm_packus_epi16(Pairs(n0), Pairs(n1)));
        currentAddr_ += 16;
    }
#endif
    unsigned char bytes[64];
    while (pairs > 0) {
        const std::size_t n = std::min({pairs, sizeof bytes, static_cast<std::size_t>(wrapAt_ - currentAddr_)});
        const std::size_t good = DecodeHexBytes(p, n, bytes);
        if (currentAddr_ < 0 && good > 0) [[unlikely]] ThrowBelowBase();
        // The bytes before a bad pair first: a value they conflict with is
        // the earlier problem.
        image_.Put(currentAddr_, bytes, good);
        currentAddr_ += static_cast<std::int64_t>(good);
        if (good < n) ThrowNotAnInteger(std::string_view(p + 2 * good, 2));
        if (currentAddr_ == wrapAt_) currentAddr_ -= wrapBy_;
        p += 2 * n;
        pairs -= n;
    }
}

void THexDecoder::ThrowBelowBase() const
{
    romwright::ThrowBelowBase(currentAddr_ + base_, base_);
}

void THexDecoder::Piece(std::string_view piece)
{
    Feed(piece, false);
}

ROMWRIGHT_HOT_INLINE void THexDecoder::Feed(std::string_view piece, bool whole)
{
    if (phase_ == TPhase::Header) {
        if (headSize_ == 0 && piece.size() >= RecordHead) {
            StartRecord(piece.data());
            piece.remove_prefix(RecordHead);
        } else {
            const std::size_t n = std::min(piece.size(), RecordHead - headSize_);
            std::copy_n(piece.data(), n, head_ + headSize_);
            headSize_ += n;
            piece.remove_prefix(n);
            if (headSize_ < RecordHead) return;
            StartRecord(head_);
        }
    }
    if (phase_ == TPhase::Data && !piece.empty()) FeedData(piece, whole);
}

ROMWRIGHT_HOT_INLINE int THexDecoder::ParseWhole(std::string_view line)
{
    BeginLine();
    // The line's end follows: what is undecided is its checksum and need
    // not be held.
    Feed(line, true);
    return EndLine();
}

// The commonest line of all, a data record of sixteen bytes with nothing
// after its checksum, decoded in registers from start to end; false, with
// nothing changed, for any other line or one that fails, which the general
// steps then take (and fail the same way).
ROMWRIGHT_HOT_INLINE bool THexDecoder::SixteenByteRecord(std::string_view line)
{
#if defined(ROMWRIGHT_SSE2)
    if (line.size() != 43 || line[7] != '0' || line[8] != '0' || IsBlank(line[42])) return false;
    const char* const p = line.data();
    const unsigned a3 = HexOf(p[3]), a2 = HexOf(p[4]), a1 = HexOf(p[5]), a0 = HexOf(p[6]);
    if ((a3 | a2 | a1 | a0) > 15) return false;
    const std::int64_t addr = offset_ + (a3 << 12 | a2 << 8 | a1 << 4 | a0);
    __m128i ok0, ok1;
    const __m128i n0 = Nibbles(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 9)), ok0);
    const __m128i n1 = Nibbles(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 25)), ok1);
    if (addr < 0 || addr + 16 > wrapAt_ || _mm_movemask_epi8(_mm_and_si128(ok0, ok1)) != 0xFFFF) return false;
    BeginLine();
    phase_ = TPhase::Data;
    currentAddr_ = addr;
    image_.Put16(addr, _mm_packus_epi16(Pairs(n0), Pairs(n1)));
    currentAddr_ = addr + 16;
    return true;
#else
    (void)line;
    return false;
#endif
}

// Out of line, so that the registers it needs are not saved for the lines
// that never reach it.
ROMWRIGHT_NOINLINE int THexDecoder::ParseGeneral(std::string_view line)
{
    return ParseWhole(line);
}

void THexDecoder::Line(std::string_view line)
{
    if (!SixteenByteRecord(line)) ParseGeneral(line);
}

namespace {

// A record whose type wants another number of data bytes.
std::string TypeLengthProblem(unsigned type, unsigned needed, unsigned count)
{
    return "record type " + Hex2(type) + " needs " + std::to_string(needed) + " data bytes, not " +
           std::to_string(count);
}

} // namespace

std::string RecordProblem(std::string_view line)
{
    while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
    if (line.empty()) return EmptyLineProblem;
    if (line[0] != ':') return "no start code ':' (found " + Shown(line[0]) + ")";
    if (std::string digits = NonHexDigitProblem(line, 1); !digits.empty()) return digits;
    if (line.size() < 11) return TooShortProblem(line.size(), 11);
    if (line.size() % 2 == 0) return OddDigitsProblem;
    const auto byteAt = [&](std::size_t pos) { return static_cast<unsigned>(PairOf(line.data() + pos)); };
    const unsigned count = byteAt(1);
    const std::size_t onLine = (line.size() - 11) / 2;
    if (count != onLine)
        return "byte count " + std::to_string(count) + " does not match the " + std::to_string(onLine) +
               " data bytes on the line";
    const unsigned type = byteAt(7);
    if (type > 5) return "unknown record type " + Hex2(type);
    static constexpr int Needed[6] = {-1, 0, 2, 4, 2, 4};
    if (Needed[type] >= 0 && count != static_cast<unsigned>(Needed[type]))
        return TypeLengthProblem(type, static_cast<unsigned>(Needed[type]), count);
    // Only data records have an address; srec_cat and others refuse one elsewhere.
    const unsigned address = byteAt(3) << 8 | byteAt(5);
    if (type != 0 && address != 0)
        return "record type " + Hex2(type) + " with address " + Hex2(address >> 8) + Hex2(address & 0xFF) +
               ", not 0000";
    unsigned sum = 0;
    for (std::size_t pos = 1; pos + 1 < line.size(); pos += 2) sum += byteAt(pos);
    if ((sum & 0xFF) != 0) {
        const unsigned given = byteAt(line.size() - 2);
        return ChecksumProblem(given, given - sum);
    }
    return {};
}

namespace {

// The head of a line, positions 1-9, is that of an extended segment (02) or
// extended linear (04) address record.
bool IsExtendedAddressRecord(std::string_view head)
{
    return head.size() >= RecordHead && head[7] == '0' && (head[8] == '2' || head[8] == '4');
}

bool IsEndOfFileRecord(std::string_view line)
{
    return line.size() >= RecordHead && line[7] == '0' && line[8] == '1';
}

// The upper address bits such a record sets: positions 10-13 shifted by 4
// (02) or 16 (04). Digits that are missing or not hexadecimal throw the
// conversion error on "$" and those positions; a byte count that is not 2
// the record's problem.
std::int64_t ExtendedAddressOf(std::string_view line)
{
    const std::string_view field =
        line.size() > RecordHead ? line.substr(RecordHead, ExtendedAddressEnd - RecordHead) : std::string_view();
    std::int64_t value = 0;
    for (const char c : field) {
        if (HexOf(c) > 15) ThrowNotAnInteger(field);
        value = value << 4 | HexOf(c);
    }
    if (field.size() < 4) ThrowNotAnInteger(field);
    return line[8] == '2' ? value << 4 : value << 16;
}

// Between the line reader and the engine: counts lines for the strict
// messages, checks records in strict mode and takes the extended address
// records, which the engine's lenient reading skips.
class TIntelHexReader final : public TLineSink {
public:
    TIntelHexReader(THexDecoder& decoder, bool strict, bool extended)
        : decoder_(decoder), strict_(strict), extended_(extended)
    {
    }

    // The strict reading's last word: a file must end with its end record.
    void CheckEnd() const
    {
        if (strict_ && !endOfFile_) Fail("no end-of-file record");
    }

    void Line(std::string_view line) override
    {
        ++lineNumber_;
        if (strict_) Check(line);
        if (extended_ && IsExtendedAddressRecord(line))
            SetUpper(line);
        else
            decoder_.Line(line);
    }

    // Out of line: the lenient reading of every line need not pay for
    // what the checks keep on the stack.
    ROMWRIGHT_NOINLINE void Check(std::string_view line)
    {
        if (endOfFile_) {
            // What DOS tools leave after the end: blank lines (and a
            // Ctrl-Z, which ends the reading).
            if (line.find_first_not_of(" \t") == std::string_view::npos) return;
            Fail(IsEndOfFileRecord(line) ? "a second end-of-file record"
                                         : "a record after the end-of-file record");
        }
        const std::string problem = RecordProblem(line);
        if (!problem.empty()) Fail(problem);
        endOfFile_ = IsEndOfFileRecord(line);
    }

    // A line longer than the read block: the head decides whether it goes to
    // the engine or is an extended address record.
    void BeginPieces() override
    {
        ++lineNumber_;
        if (strict_) Fail(TooLongProblem);
        head_.clear();
        mode_ = TMode::Undecided;
    }
    void Piece(std::string_view piece) override
    {
        if (mode_ == TMode::Engine) return decoder_.Piece(piece);
        const std::size_t want = mode_ == TMode::Undecided ? RecordHead : ExtendedAddressEnd;
        const std::size_t n = std::min(piece.size(), want - std::min(want, head_.size()));
        head_.append(piece.substr(0, n));
        piece.remove_prefix(n);
        if (mode_ == TMode::Undecided && head_.size() == RecordHead) {
            if (extended_ && IsExtendedAddressRecord(head_)) {
                mode_ = TMode::Upper;
                return Piece(piece);
            }
            mode_ = TMode::Engine;
            decoder_.BeginPieces();
            decoder_.Piece(head_);
            if (!piece.empty()) decoder_.Piece(piece);
        }
    }
    void EndPieces() override
    {
        if (mode_ == TMode::Engine)
            decoder_.EndPieces();
        else if (mode_ == TMode::Upper)
            SetUpper(head_);
        else
            decoder_.Line(head_);
    }
    bool SkipsRest() const override
    {
        return mode_ == TMode::Engine ? decoder_.SkipsRest()
                                      : mode_ == TMode::Upper && head_.size() >= ExtendedAddressEnd;
    }

private:
    [[noreturn]] void Fail(const std::string& problem) const
    {
        ThrowLineProblem(lineNumber_, problem);
    }

    // An extended address record sets the upper address bits, once it is
    // sure of its length: with another, its checksum would be read as an
    // address byte.
    void SetUpper(std::string_view line) const
    {
        const int count = PairOf(line.data() + 1);
        const unsigned type = line[8] == '2' ? 2 : 4;
        if (count < 0) Fail(NonHexDigitProblem(line.substr(0, 3), 1));
        if (count != 2) Fail(TypeLengthProblem(type, 2, static_cast<unsigned>(count)));
        decoder_.SetUpperAddress(ExtendedAddressOf(line),
                                 type == 2 ? THexDecoder::TUpper::Segment : THexDecoder::TUpper::Linear);
    }

    bool endOfFile_ = false; // the strict reading has met the end-of-file record
    THexDecoder& decoder_;
    const bool strict_;
    const bool extended_;
    std::uint64_t lineNumber_ = 0;
    enum class TMode { Undecided, Engine, Upper };
    TMode mode_ = TMode::Undecided;
    std::string head_;
};

} // namespace

void ReadIntelHex(TInputSource& source, std::span<char> block, TRomImage& image,
                  const TReadOptions& options)
{
    THexDecoder decoder(image);
    decoder.SetBase(options.Base);
    TIntelHexReader reader(decoder, options.Strict, options.Extended);
    // The lenient reading needs no step between reader and engine.
    TLineSink& sink = options.Strict || options.Extended ? static_cast<TLineSink&>(reader) : decoder;
    ReadLines(source, block, sink);
    reader.CheckEnd();
}

} // namespace romwright
