#include "input/srec.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "input/record_rules.hpp"
#include "romwright/text.hpp"

namespace romwright {

namespace {

inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// 'S', the type and the byte count come first; the address field follows.
constexpr std::size_t CountEnd = 4;

// The blanks of a run a held record keeps: should the run turn out to be
// inside the record, a pair that holds a blank fails within them.
constexpr std::uint64_t HeldBlanks = 4;

// The bytes of a record type's address field, 0 for a character that is no
// type (S4 is reserved).
std::size_t AddressBytes(char type)
{
    switch (type) {
    case '0': case '1': case '5': case '9': return 2;
    case '2': case '6': case '8': return 3;
    case '3': case '7': return 4;
    default: return 0;
    }
}

inline bool IsDataType(char type) { return type >= '1' && type <= '3'; }
inline bool IsCountType(char type) { return type == '5' || type == '6'; }

// The byte two hexadecimal digits at p give, more than 255 when either is none.
inline unsigned PairAt(const char* p)
{
    const unsigned hi = HexDigitValue(p[0]), lo = HexDigitValue(p[1]);
    return (hi | lo) > 15 ? 0x100 : hi << 4 | lo;
}

} // namespace

void TSrecDecoder::BeginPieces()
{
    phase_ = TPhase::Head;
    headSize_ = 0;
    headEnd_ = 2;
    held_.clear();
    blanks_ = 0;
}

void TSrecDecoder::Line(std::string_view line)
{
    BeginPieces();
    Feed(line, true);
    EndPieces();
}

void TSrecDecoder::EndPieces()
{
    // A data record's head that the line's end cuts short: its address
    // field is no number.
    if (phase_ == TPhase::Head && headEnd_ > 2)
        ThrowNotAnInteger(std::string_view(head_, headSize_).substr(std::min(headSize_, CountEnd)));
}

// The head is taken character by character, blanks too: the type decides
// where it ends, the address field then gives the first byte's address.
void TSrecDecoder::Feed(std::string_view piece, bool whole)
{
    while (phase_ == TPhase::Head && !piece.empty()) {
        const std::size_t n = std::min(piece.size(), headEnd_ - headSize_);
        std::copy_n(piece.data(), n, head_ + headSize_);
        headSize_ += n;
        piece.remove_prefix(n);
        if (headSize_ < headEnd_) return;
        if (headEnd_ == 2) {
            if (head_[0] != 'S' || !IsDataType(head_[1])) {
                phase_ = TPhase::Skip;
                return;
            }
            headEnd_ = CountEnd + 2 * AddressBytes(head_[1]);
            continue;
        }
        const std::string_view field(head_ + CountEnd, headEnd_ - CountEnd);
        std::int64_t address = 0;
        for (const char c : field) {
            const unsigned digit = HexDigitValue(c);
            if (digit > 15) ThrowNotAnInteger(field);
            address = address << 4 | digit;
        }
        currentAddr_ = address - base_;
        phase_ = TPhase::Data;
    }
    if (phase_ == TPhase::Data && !piece.empty()) FeedData(piece, whole);
}

// Looks at the undecided characters U: those held, then the piece. The pair
// at U[j] is data when a character other than a blank stands at U[j + 3] or
// later.
void TSrecDecoder::FeedData(std::string_view piece, bool whole)
{
    std::size_t end = piece.size();
    while (end > 0 && IsBlank(piece[end - 1])) --end;
    if (end == 0) {
        // Trailing, unless more follows.
        held_.append(piece.substr(0, HeldBlanks - std::min(blanks_, HeldBlanks)));
        blanks_ += piece.size();
        return;
    }
    if (held_.empty()) {
        const std::size_t pairs = end >= 4 ? (end - 4) / 2 + 1 : 0;
        DecodePairs(piece.data(), pairs);
        if (!whole) Hold(piece.substr(2 * pairs, end - 2 * pairs), piece.substr(end));
        return;
    }
    if (blanks_ > HeldBlanks) {
        // The run is inside the record after all, and the pair holding its
        // first blank is data: decoding what is held fails there.
        DecodePairs(held_.data(), held_.size() / 2);
        throw std::logic_error("a blank decoded as a hexadecimal digit");
    }
    const std::size_t held = held_.size();
    const std::size_t last = held + end - 1;
    const std::size_t pairs = last >= 3 ? (last - 3) / 2 + 1 : 0;
    // The pairs that begin in what is held, the last perhaps reaching into
    // the piece, then those in the piece.
    std::string bridge = held_;
    if (held % 2 != 0) bridge += piece[0];
    const std::size_t done = std::min(pairs, bridge.size() / 2);
    DecodePairs(bridge.data(), done);
    if (pairs > done) DecodePairs(piece.data() + (2 * done - held), pairs - done);
    if (2 * pairs >= held)
        Hold(piece.substr(2 * pairs - held, end - (2 * pairs - held)), piece.substr(end));
    else
        Hold(held_.substr(2 * pairs) + std::string(piece.substr(0, end)), piece.substr(end));
}

// Holds the undecided characters and the first blanks of the run after them.
void TSrecDecoder::Hold(std::string_view undecided, std::string_view rest)
{
    held_.assign(undecided);
    held_.append(rest.substr(0, HeldBlanks));
    blanks_ = rest.size();
}

void TSrecDecoder::DecodePairs(const char* p, std::size_t pairs)
{
    unsigned char bytes[64];
    while (pairs > 0) {
        const std::size_t n = std::min(pairs, sizeof bytes);
        std::size_t good = 0;
        for (unsigned value; good < n && (value = PairAt(p + 2 * good)) <= 0xFF; ++good)
            bytes[good] = static_cast<unsigned char>(value);
        if (good > 0 && currentAddr_ < 0) ThrowBelowBase(currentAddr_ + base_, base_);
        // The bytes before a bad pair first: a value they conflict with is
        // the earlier problem.
        image_.Put(currentAddr_, bytes, good);
        currentAddr_ += static_cast<std::int64_t>(good);
        if (good < n) ThrowNotAnInteger(std::string_view(p + 2 * good, 2));
        p += 2 * n;
        pairs -= n;
    }
}

std::string SrecProblem(std::string_view line)
{
    while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
    if (line.empty()) return EmptyLineProblem;
    if (line[0] != 'S') return "no start code 'S' (found " + Shown(line[0]) + ")";
    if (line.size() < 2) return TooShortProblem(line.size(), CountEnd + 2 * 2 + 2);
    const char type = line[1];
    const std::size_t addressBytes = AddressBytes(type);
    if (addressBytes == 0) return "unknown record type " + Shown(type);
    if (std::string digits = NonHexDigitProblem(line, 2); !digits.empty()) return digits;
    const std::size_t least = CountEnd + 2 * addressBytes + 2;
    if (line.size() < least) return TooShortProblem(line.size(), least);
    if (line.size() % 2 != 0) return OddDigitsProblem;
    const unsigned count = PairAt(line.data() + 2);
    const std::size_t onLine = (line.size() - CountEnd) / 2;
    if (count != onLine)
        return "byte count " + std::to_string(count) + " does not match the " + std::to_string(onLine) +
               " bytes after it on the line";
    const std::size_t data = onLine - addressBytes - 1;
    if (type >= '5' && data != 0)
        return "record type S" + std::string(1, type) + " needs 0 data bytes, not " + std::to_string(data);
    unsigned sum = 0;
    for (std::size_t pos = 2; pos + 2 < line.size(); pos += 2) sum += PairAt(line.data() + pos);
    const unsigned given = PairAt(line.data() + line.size() - 2);
    if (given != (~sum & 0xFF)) return ChecksumProblem(given, ~sum & 0xFF);
    return {};
}

namespace {

// Between the line reader and the decoder: counts lines for the messages
// and data records for the count records, and checks every line.
class TSrecChecker final : public TLineSink {
public:
    explicit TSrecChecker(TSrecDecoder& decoder) : decoder_(decoder) {}

    void Line(std::string_view line) override
    {
        ++lineNumber_;
        if (const std::string problem = SrecProblem(line); !problem.empty()) ThrowLineProblem(lineNumber_, problem);
        const char type = line[1];
        if (IsCountType(type)) {
            std::uint64_t count = 0;
            for (const char c : line.substr(CountEnd, 2 * AddressBytes(type))) count = count << 4 | HexDigitValue(c);
            if (count != dataRecords_)
                ThrowLineProblem(lineNumber_, "record count " + std::to_string(count) + " does not match the " +
                                                  std::to_string(dataRecords_) + " data records before it");
        }
        if (IsDataType(type)) {
            ++dataRecords_;
            decoder_.Line(line);
        }
    }
    // No record is longer than the read block.
    void BeginPieces() override { ThrowLineProblem(++lineNumber_, TooLongProblem); }
    void Piece(std::string_view) override {}
    void EndPieces() override {}
    bool SkipsRest() const override { return true; }

private:
    TSrecDecoder& decoder_;
    std::uint64_t lineNumber_ = 0;
    std::uint64_t dataRecords_ = 0;
};

} // namespace

void ReadSrec(TInputSource& source, std::span<char> block, TRomImage& image,
              const TReadOptions& options)
{
    TSrecDecoder decoder(image, options.Base);
    TSrecChecker checker(decoder);
    TLineSink& sink = options.Strict ? static_cast<TLineSink&>(checker) : decoder;
    ReadLines(source, block, sink);
}

} // namespace romwright
