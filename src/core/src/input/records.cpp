#include "input/records.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "input/record_rules.hpp"
#include "rom_image.hpp"
#include "romwright/compiler.hpp"
#include "romwright/text.hpp"

namespace romwright {

namespace {

inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

#if defined(ROMWRIGHT_SSE2)
// The nibbles of 16 characters, and in ok the lanes that are hexadecimal digits.
ROMWRIGHT_HOT_INLINE __m128i Nibbles(__m128i c, __m128i& ok)
{
    // A digit is c - '0' at most 9, compared unsigned (min equals it).
    const __m128i digit = _mm_sub_epi8(c, _mm_set1_epi8('0'));
    const __m128i isDigit = _mm_cmpeq_epi8(_mm_min_epu8(digit, _mm_set1_epi8(9)), digit);
    // Setting bit 5 (0x20) makes 'A'-'F' lower case; a letter is then c - 'a' at most 5.
    const __m128i letter = _mm_sub_epi8(_mm_or_si128(c, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
    const __m128i isLetter = _mm_cmpeq_epi8(_mm_min_epu8(letter, _mm_set1_epi8(5)), letter);
    ok = _mm_or_si128(isDigit, isLetter);
    // A letter's nibble is 10 more than its distance from 'a'.
    return _mm_or_si128(_mm_and_si128(isDigit, digit),
                        _mm_andnot_si128(isDigit, _mm_add_epi8(letter, _mm_set1_epi8(10))));
}

// Eight pairs as eight 16-bit lanes holding the bytes.
ROMWRIGHT_HOT_INLINE __m128i Pairs(__m128i nibble)
{
    // A pair's high nibble is in the lane's low byte (0x00FF keeps it, the
    // shift by 4 raises it), its low nibble in the high byte (the shift by 8
    // brings it down); packus then takes each lane's low byte.
    return _mm_or_si128(_mm_slli_epi16(_mm_and_si128(nibble, _mm_set1_epi16(0x00FF)), 4), _mm_srli_epi16(nibble, 8));
}
#endif

// Turns count pairs of hexadecimal digits at p into bytes; the number of
// pairs decoded before the first that is not hexadecimal, count when none.
ROMWRIGHT_HOT_INLINE std::size_t DecodeHexBytes(const char* p, std::size_t count, unsigned char* out)
{
    std::size_t k = 0;
#if defined(ROMWRIGHT_SSE2)
    // Sixteen pairs at a time are DecodePairs' own; records of eight to
    // fifteen bytes come here.
    for (; k + 8 <= count; k += 8) {
        __m128i ok;
        const __m128i n = Nibbles(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2 * k)), ok);
        if (_mm_movemask_epi8(ok) != 0xFFFF) break;
        const __m128i pairs = Pairs(n);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + k), _mm_packus_epi16(pairs, pairs));
    }
#endif
    for (; k < count; ++k) {
        const unsigned value = HexPair(p + 2 * k);
        if (value > 0xFF) return k;
        out[k] = static_cast<unsigned char>(value);
    }
    return count;
}

} // namespace

TRecordEngine::TRecordEngine(TRecordFormat& format, TRomImage& image, const TReadOptions& options)
    : format_(format), image_(image), map_(options), strict_(options.Strict), warnings_(options.Warnings)
{
    SetSpace(format.FirstSpace());
}

std::uint64_t TRecordEngine::Puts() const { return image_.Puts(); }

void TRecordEngine::SetSpace(const TAddressSpace& space)
{
    space_ = space;
    wrapAt_ = map_.Rom(space.WrapAt);
    wrapBy_ = space.WrapBy;
}

ROMWRIGHT_HOT_INLINE void TRecordEngine::StartData(const char* head, const TRecordHead& fields)
{
    // Address fields are whole bytes: taken a pair at a time.
    std::int64_t value = 0;
    unsigned bad = 0;
    for (std::size_t at = fields.AddressFrom; at < fields.AddressTo; at += 2) {
        const unsigned pair = HexPair(head + at);
        bad |= pair;
        value = value << 8 | (pair & 0xFF);
    }
    if (bad > 0xFF)
        ThrowNotAnInteger(std::string_view(head + fields.AddressFrom, fields.AddressTo - fields.AddressFrom),
                          fields.AddressFrom, fields.AddressTo);
    currentAddr_ = map_.Rom(space_.Upper + value);
    phase_ = TPhase::Data;
}

// Looks at the undecided characters U: the held ones, the held blanks, then
// the piece. The pair at U[j] is data when a character other than a blank
// stands at U[j + 3] or later.
ROMWRIGHT_HOT_INLINE void TRecordEngine::FeedData(std::string_view piece, bool whole)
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

    if (heldSize_ == 0 && blanks_ == 0) {
        // Nothing held: every line that comes whole. The same rule, with U
        // the piece itself.
        const std::size_t pairs = last >= 3 ? (last - 3) / 2 + 1 : 0;
        DecodePairs(piece.data(), pairs);
        if (!whole) Hold(piece.substr(2 * pairs), last + 1 - 2 * pairs);
        return;
    }
    FeedAfterHeld(piece, last);
}

void TRecordEngine::FeedAfterHeld(std::string_view piece, std::size_t last)
{
    const std::size_t held = heldSize_;
    if (blanks_ > sizeof blankHead_) {
        // The run is inside the record after all, and the pair at its start
        // is data: decoding up to it fails there.
        char bridge[8];
        std::memcpy(bridge, held_, held);
        std::memcpy(bridge + held, blankHead_, sizeof blankHead_);
        DecodePairs(bridge, (held + sizeof blankHead_) / 2);
        throw std::logic_error("a blank decoded as a hexadecimal digit");
    }
    const auto blanks = static_cast<std::size_t>(blanks_);
    const auto at = [&](std::size_t i) {
        return i < held ? held_[i] : i < held + blanks ? blankHead_[i - held] : piece[i - held - blanks];
    };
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
ROMWRIGHT_HOT_INLINE void TRecordEngine::Hold(std::string_view rest, std::size_t keep)
{
    for (std::size_t i = 0; i < keep; ++i) held_[i] = rest[i];
    heldSize_ = keep;
    SetBlanks(rest.substr(keep));
}

ROMWRIGHT_HOT_INLINE void TRecordEngine::SetBlanks(std::string_view blanks)
{
    blanks_ = blanks.size();
    for (std::size_t i = 0; i < blanks.size() && i < sizeof blankHead_; ++i) blankHead_[i] = blanks[i];
}

ROMWRIGHT_HOT_INLINE void TRecordEngine::DecodePairs(const char* p, std::size_t pairs)
{
#if defined(ROMWRIGHT_SSE2)
    // Sixteen pairs at a time stay in registers from the characters to the
    // image's compare; anything else takes the general steps below.
    for (; pairs >= 16 && currentAddr_ + 16 <= wrapAt_; pairs -= 16, p += 32) {
        __m128i ok0, ok1;
        const __m128i n0 = Nibbles(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), ok0);
        const __m128i n1 = Nibbles(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)), ok1);
        if (_mm_movemask_epi8(_mm_and_si128(ok0, ok1)) != 0xFFFF) break;
        if (currentAddr_ < 0) [[unlikely]] {
            if (!map_.Crops()) map_.ThrowBelowBase(currentAddr_);
            break;
        }
        image_.Put16(currentAddr_, _mm_packus_epi16(Pairs(n0), Pairs(n1)));
        currentAddr_ += 16;
    }
#endif
    unsigned char bytes[64];
    while (pairs > 0) {
        const std::size_t n = std::min({pairs, sizeof bytes, static_cast<std::size_t>(wrapAt_ - currentAddr_)});
        const std::size_t good = DecodeHexBytes(p, n, bytes);
        // The bytes before a bad pair first: a value they conflict with is
        // the earlier problem.
        map_.Put(image_, currentAddr_, bytes, good);
        currentAddr_ += static_cast<std::int64_t>(good);
        // Where a pair stands is not kept; every character from the address
        // on up to it is a hexadecimal digit, so the first other one is its.
        if (good < n)
            ThrowNotAnInteger(std::string_view(p + 2 * good, 2), format_.Common.Head.AddressFrom, std::string::npos);
        if (currentAddr_ == wrapAt_) currentAddr_ -= wrapBy_;
        p += 2 * n;
        pairs -= n;
    }
}

// The head is taken from the piece into head_: TypeEnd characters decide the
// line's kind, a data record's head or an own record then takes more. True
// once a data record's head is whole.
bool TRecordEngine::CollectHead(std::string_view& piece)
{
    for (;;) {
        const bool decided = kind_ != TRecordHead::TKind::Other;
        const std::size_t want = !decided ? format_.TypeEnd
                                 : kind_ == TRecordHead::TKind::Data ? fields_.End
                                                                     : format_.OwnEnd;
        const std::size_t n = std::min(piece.size(), want - std::min(want, headSize_));
        std::copy_n(piece.data(), n, head_ + headSize_);
        headSize_ += n;
        piece.remove_prefix(n);
        if (headSize_ < want) return false;
        if (decided) {
            if (kind_ == TRecordHead::TKind::Own) return false;
            StartData(head_, fields_);
            return true;
        }
        const TRecordHead head = format_.Head(head_);
        kind_ = head.Kind;
        fields_ = head;
        if (kind_ == TRecordHead::TKind::Other) {
            phase_ = TPhase::Skip;
            return false;
        }
        if (kind_ == TRecordHead::TKind::Own) phase_ = TPhase::Own;
    }
}

ROMWRIGHT_HOT_INLINE void TRecordEngine::Feed(std::string_view piece, bool whole)
{
    if (phase_ == TPhase::Head && headSize_ == 0 && piece.size() >= format_.TypeEnd) {
        // The head in the piece itself, as in nearly every line.
        const TRecordHead head = format_.Head(piece.data());
        if (head.Kind == TRecordHead::TKind::Other) {
            phase_ = TPhase::Skip;
            return;
        }
        if (head.Kind == TRecordHead::TKind::Data && piece.size() >= head.End) {
            StartData(piece.data(), head);
            piece.remove_prefix(head.End);
        } else if (head.Kind == TRecordHead::TKind::Own && whole) {
            phase_ = TPhase::Skip;
            format_.Own(piece, *this);
            return;
        }
    }
    if (phase_ == TPhase::Head || phase_ == TPhase::Own)
        if (!CollectHead(piece)) return;
    if (phase_ == TPhase::Data && !piece.empty()) FeedData(piece, whole);
}

void TRecordEngine::EndLine()
{
    // A data record's head that the line's end cuts short: its address
    // field is no number.
    if (phase_ == TPhase::Head && kind_ == TRecordHead::TKind::Data)
        ThrowNotAnInteger(std::string_view(head_, std::min(headSize_, fields_.AddressTo))
                              .substr(std::min(headSize_, fields_.AddressFrom)),
                          fields_.AddressFrom, fields_.AddressTo);
    if (phase_ == TPhase::Own) {
        phase_ = TPhase::Skip;
        format_.Own(std::string_view(head_, headSize_), *this);
    }
}

// The commonest line of all, a data record of sixteen bytes with nothing
// after its checksum, in registers from its characters to the image; false,
// with nothing changed, for any other line or one that fails, which the
// general steps then take (and fail the same way).
ROMWRIGHT_HOT_INLINE bool TRecordEngine::SixteenBytes(std::string_view line)
{
#if defined(ROMWRIGHT_SSE2)
    const TCommonHead& common = format_.Common;
    const TRecordHead& head = common.Head;
    if (line.size() != head.End + 34 || line[common.MarkAt] != common.Mark[0] ||
        line[common.MarkAt + 1] != common.Mark[1] || line[common.CountAt] != common.Count[0] ||
        line[common.CountAt + 1] != common.Count[1] || IsBlank(line.back()))
        return false;
    std::int64_t value = 0;
    unsigned bad = 0;
    for (std::size_t at = head.AddressFrom; at < head.AddressTo; at += 2) {
        const unsigned pair = HexPair(line.data() + at);
        bad |= pair;
        value = value << 8 | (pair & 0xFF);
    }
    const std::int64_t rom = map_.Rom(space_.Upper + value);
    const char* const p = line.data() + head.End;
    __m128i ok0, ok1;
    const __m128i n0 = Nibbles(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), ok0);
    const __m128i n1 = Nibbles(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)), ok1);
    if (bad > 0xFF || rom < 0 || rom + 16 > wrapAt_ || _mm_movemask_epi8(_mm_and_si128(ok0, ok1)) != 0xFFFF)
        return false;
    image_.Put16(rom, _mm_packus_epi16(Pairs(n0), Pairs(n1)));
    phase_ = TPhase::Data;
    return true;
#else
    (void)line;
    return false;
#endif
}

// Out of line, so that the registers it needs are not saved for the lines
// that never reach it.
ROMWRIGHT_NOINLINE void TRecordEngine::GeneralLine(std::string_view line)
{
    if (strict_) [[unlikely]] {
        if (ended_) {
            if (line.find_first_not_of(" \t") != std::string_view::npos)
                throw EInputError::OfRecord(std::string(format_.IsEnd(line) ? "a second " : "a record after the ") +
                                            format_.EndName());
        } else {
            format_.Check(line);
            ended_ = format_.IsEnd(line);
        }
    }
    BeginLine();
    // The line's end follows: what is undecided is its checksum and need
    // not be held.
    Feed(line, true);
    if (phase_ == TPhase::Head || phase_ == TPhase::Own) [[unlikely]]
        EndLine();
    if (phase_ == TPhase::Data && warnings_ && !strict_) {
        std::string_view record = line;
        while (!record.empty() && IsBlank(record.back())) record.remove_suffix(1);
        if (!format_.CountAgrees(record)) ++miscounted_;
    }
}

void TRecordEngine::Line(std::string_view line)
{
    if (strict_ || !SixteenBytes(line)) GeneralLine(line);
}

void TRecordEngine::Piece(std::string_view piece)
{
    Feed(piece, false);
}

void TRecordEngine::BeginPieces()
{
    // No record is longer than the read block.
    if (strict_) throw EInputError::OfRecord(TooLongProblem);
    BeginLine();
}

void TRecordEngine::EndInput()
{
    if (strict_ && !ended_ && format_.NeedsEnd()) throw EInputError::OfRecord(std::string("no ") + format_.EndName());
    if (miscounted_ > 0 && warnings_)
        warnings_->push_back(
            std::to_string(miscounted_) +
            (miscounted_ == 1 ? " data record holds another number of bytes than its byte count says"
                              : " data records hold another number of bytes than their byte counts say") +
            ", as a record cut short does; --strict names the lines");
}

void ReadRecords(TRecordFormat& format, TInputSource& source, std::span<char> block, TRomImage& image,
                 const TReadOptions& options)
{
    TRecordEngine engine(format, image, options);
    ReadLines(source, block, engine);
}

} // namespace romwright
