#include "input/intel_hex.hpp"

#include <algorithm>
#include <string>

#include "input/record_rules.hpp"
#include "rom_image.hpp"
#include "romwright/text.hpp"

namespace romwright {

namespace {

// Where a record's fields stand: start code, byte count, address (positions
// 4-7), type (8-9), then the data pairs; an extended address record's upper
// address ends at position 13.
constexpr std::size_t RecordHead = 9;
constexpr std::size_t ExtendedAddressEnd = 13;
constexpr TRecordHead DataHead{TRecordHead::TKind::Data, RecordHead, 3, 7};

inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsEndOfFileRecord(std::string_view line)
{
    return line.size() >= RecordHead && line[7] == '0' && line[8] == '1';
}

// A record whose type wants another number of data bytes.
std::string TypeLengthProblem(unsigned type, unsigned needed, unsigned count)
{
    return "record type " + Hex2(type) + " needs " + std::to_string(needed) + " data bytes, not " +
           std::to_string(count);
}

// The upper address bits an extended address record sets: positions 10-13
// shifted by 4 (02) or 16 (04). Digits that are missing or not hexadecimal
// throw the conversion error on "$" and those positions.
std::int64_t ExtendedAddressOf(std::string_view line)
{
    const std::string_view field =
        line.size() > RecordHead ? line.substr(RecordHead, ExtendedAddressEnd - RecordHead) : std::string_view();
    std::int64_t value = 0;
    for (const char c : field) {
        if (HexDigitValue(c) > 15) ThrowNotAnInteger(field, RecordHead, ExtendedAddressEnd);
        value = value << 4 | HexDigitValue(c);
    }
    if (field.size() < 4) ThrowNotAnInteger(field, RecordHead, ExtendedAddressEnd);
    return line[8] == '2' ? value << 4 : value << 16;
}

} // namespace

TIntelHexFormat::TIntelHexFormat(bool extended)
    : TRecordFormat(RecordHead, ExtendedAddressEnd, {7, {'0', '0'}, DataHead, 1, {'1', '0'}}), extended_(extended)
{
}

TRecordHead TIntelHexFormat::Head(const char* head) const
{
    // Being no blanks, positions 8 and 9 are never trailing.
    if (head[7] == '0' && head[8] == '0') return DataHead;
    if (head[7] == '0' && (head[8] == '2' || head[8] == '4')) return {TRecordHead::TKind::Own};
    return {};
}

// Taken once the record is sure of its length: with another, its checksum
// would be read as an address byte.
void TIntelHexFormat::Own(std::string_view line, TRecordEngine& engine)
{
    if (!extended_) {
        // The lenient reading passes such a record over whatever it holds;
        // one that had data after it and upper bits other than 0 would have
        // moved it.
        const std::string_view field = line.substr(std::min(line.size(), RecordHead), ExtendedAddressEnd - RecordHead);
        bool number = field.size() == ExtendedAddressEnd - RecordHead;
        std::int64_t value = 0;
        for (const char c : field) {
            number = number && HexDigitValue(c) <= 15;
            value = value << 4 | (HexDigitValue(c) & 15);
        }
        if (!number) return;
        Settle(engine.Puts());
        upper_ = line[8] == '2' ? value << 4 : value << 16;
        upperType_ = line[8];
        return;
    }
    const unsigned count = HexPair(line.data() + 1);
    const unsigned type = line[8] == '2' ? 2 : 4;
    if (count > 0xFF) throw EInputError::OfRecord(NonHexDigitProblem(line.substr(0, 3), 1));
    if (count != 2) throw EInputError::OfRecord(TypeLengthProblem(type, 2, count));
    const std::int64_t upper = ExtendedAddressOf(line);
    if (type == 2)
        engine.SetSpace({upper, upper + (std::int64_t{1} << 16), std::int64_t{1} << 16});
    else
        engine.SetSpace({upper});
}

void TIntelHexFormat::Check(std::string_view line)
{
    const std::string problem = RecordProblem(line);
    if (!problem.empty()) throw EInputError::OfRecord(problem);
}

bool TIntelHexFormat::IsEnd(std::string_view line) const { return IsEndOfFileRecord(line); }

bool TIntelHexFormat::CountAgrees(std::string_view line) const
{
    // ':', the count, four address and two type digits, the data, the
    // checksum. A line without the start code is no record to count (the
    // first line of objcopy's Verilog output, "@80000000", reads as one).
    if (line[0] != ':') return true;
    const unsigned count = HexPair(line.data() + 1);
    return count <= 0xFF && line.size() == 11 + 2 * std::size_t{count};
}

std::string RecordProblem(std::string_view line)
{
    while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
    if (line.empty()) return EmptyLineProblem;
    if (line[0] != ':') return "no start code ':' (found " + Shown(line[0]) + ")";
    if (std::string digits = NonHexDigitProblem(line, 1); !digits.empty()) return digits;
    if (line.size() < 11) return TooShortProblem(line.size(), 11);
    if (line.size() % 2 == 0) return OddDigitsProblem;
    const auto byteAt = [&](std::size_t pos) { return HexPair(line.data() + pos); };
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

void TIntelHexFormat::Settle(std::uint64_t puts)
{
    if (puts > putsAt_) {
        if (upper_ != 0) (upperType_ == '2' ? passedSegment_ : passedLinear_) = true;
        if (usedUpper_ < 0) usedUpper_ = upper_;
        uppersDiffer_ = uppersDiffer_ || upper_ != usedUpper_;
    }
    putsAt_ = puts;
}

std::string TIntelHexFormat::PassedOver() const
{
    if (passedSegment_ && passedLinear_) return "extended segment and linear address records (02, 04)";
    if (passedSegment_) return "extended segment address records (02)";
    if (passedLinear_) return "extended linear address records (04)";
    return {};
}

void ReadIntelHex(TInputSource& source, std::span<char> block, TRomImage& image, const TReadOptions& options)
{
    TIntelHexFormat format(options.Extended);
    format.Begin(image.Puts());
    // Told whether the reading ends or fails: a failure is where it matters.
    // Records of one upper address alone moved all the data alike: only a
    // base past 16 bits, which they alone reach, makes them the cause.
    const auto tell = [&](bool failed) {
        // A reading that failed over a data record's bytes had data there.
        format.Finish(image.Puts() + (failed ? 1 : 0));
        if (options.PassedOver && (format.UppersDiffer() || options.Base > 0xFFFF))
            *options.PassedOver = format.PassedOver();
    };
    try {
        ReadRecords(format, source, block, image, options);
    } catch (...) {
        tell(true);
        throw;
    }
    tell(false);
    if (format.UppersDiffer() && options.Warnings)
        options.Warnings->push_back("its " + format.PassedOver() +
                                    " give different upper addresses, and without them its data shares one 64 KiB: "
                                    "--extended keeps the pages apart");
}

} // namespace romwright
