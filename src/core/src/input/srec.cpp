#include "input/srec.hpp"

#include <string>

#include "input/record_rules.hpp"
#include "romwright/text.hpp"

namespace romwright {

namespace {

inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// 'S', the type and the byte count come first; the address field follows.
constexpr std::size_t CountEnd = 4;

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

} // namespace

// S1, with a 16-bit address, is the commonest.
// S1 with sixteen data bytes counts 19 (0x13): address, data and checksum.
TSrecFormat::TSrecFormat()
    : TRecordFormat(2, 2, {0, {'S', '1'}, {TRecordHead::TKind::Data, 8, CountEnd, 8}, 2, {'1', '3'}})
{
}

bool TSrecFormat::CountAgrees(std::string_view line) const
{
    // 'S', the type and the count, then the bytes it counts.
    const unsigned count = HexPair(line.data() + 2);
    return count <= 0xFF && line.size() == CountEnd + 2 * std::size_t{count};
}

TRecordHead TSrecFormat::Head(const char* head) const
{
    // srec_cat takes no lower case start code either; passed over, such a
    // file would give a ROM of fill alone.
    if (head[0] == 's' && head[1] >= '0' && head[1] <= '9') return {TRecordHead::TKind::Own};
    if (head[0] != 'S' || !IsDataType(head[1])) return {};
    const std::size_t end = CountEnd + 2 * AddressBytes(head[1]);
    return {TRecordHead::TKind::Data, end, CountEnd, end};
}

// One 32-bit input space for every format: the data of an S3 record at the
// top goes on at 0, as Intel HEX's does and srec_cat reads it.
TAddressSpace TSrecFormat::FirstSpace() const
{
    return {};
}

void TSrecFormat::Own(std::string_view, TRecordEngine&)
{
    throw ERomwrightError("start code 's' in lower case; S-records start with 'S'");
}

void TSrecFormat::Check(std::string_view line)
{
    if (const std::string problem = SrecProblem(line); !problem.empty()) throw EInputError::OfRecord(problem);
    const char type = line[1];
    if (IsCountType(type)) {
        std::uint64_t count = 0;
        for (const char c : line.substr(CountEnd, 2 * AddressBytes(type))) count = count << 4 | HexDigitValue(c);
        if (count != dataRecords_)
            throw EInputError::OfRecord("record count " + std::to_string(count) + " does not match the " +
                                        std::to_string(dataRecords_) + " data records before it");
    }
    if (IsDataType(type)) ++dataRecords_;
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
    const unsigned count = HexPair(line.data() + 2);
    const std::size_t onLine = (line.size() - CountEnd) / 2;
    if (count != onLine)
        return "byte count " + std::to_string(count) + " does not match the " + std::to_string(onLine) +
               " bytes after it on the line";
    const std::size_t data = onLine - addressBytes - 1;
    if (type >= '5' && data != 0)
        return "record type S" + std::string(1, type) + " needs 0 data bytes, not " + std::to_string(data);
    unsigned sum = 0;
    for (std::size_t pos = 2; pos + 2 < line.size(); pos += 2) sum += HexPair(line.data() + pos);
    const unsigned given = HexPair(line.data() + line.size() - 2);
    if (given != (~sum & 0xFF)) return ChecksumProblem(given, ~sum & 0xFF);
    return {};
}

void ReadSrec(TInputSource& source, std::span<char> block, TRomImage& image, const TReadOptions& options)
{
    TSrecFormat format;
    ReadRecords(format, source, block, image, options);
}

} // namespace romwright
