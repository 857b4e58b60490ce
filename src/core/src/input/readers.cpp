// Every input format, one line each.
#include <iterator>

#include "input/binary.hpp"
#include "input/elf.hpp"
#include "input/intel_hex.hpp"
#include "input/reader.hpp"
#include "input/srec.hpp"
#include "romwright/conversion.hpp"

namespace romwright {

namespace {

constexpr TReaderEntry Readers[] = {
    {"ihex", ReadIntelHex, false, "no data records"},
    {"srec", ReadSrec, false, "no data records"},
    {"binary", ReadBinary, true, "no bytes"},
    {"elf", ReadElf, false, "no loadable segments"},
};

} // namespace

const TReaderEntry* FindReader(std::string_view format)
{
    for (const TReaderEntry& reader : Readers)
        if (format == reader.Format) return &reader;
    return nullptr;
}

namespace {

// head less a UTF-8 byte order mark and the blanks and line ends before its
// first record.
std::string_view FirstRecord(std::string_view head)
{
    if (head.starts_with("\xEF\xBB\xBF")) head.remove_prefix(3);
    const std::size_t at = head.find_first_not_of(" \t\r\n");
    return at == std::string_view::npos ? std::string_view() : head.substr(at);
}

} // namespace

const TReaderEntry* DetectReader(std::string_view head)
{
    if (StartsAsElf(head)) return FindReader("elf");
    // A lower case start code too, for the S-record reading to refuse.
    const std::string_view record = FirstRecord(head);
    if (record.size() >= 2 && (record[0] == 'S' || record[0] == 's') && record[1] >= '0' && record[1] <= '9')
        return FindReader("srec");
    return nullptr;
}

std::string FormatOfHead(std::string_view head)
{
    if (const TReaderEntry* found = DetectReader(head)) return found->Format;
    // UTF-16 text (what PowerShell's > writes) is text all the same.
    if (head.starts_with("\xFF\xFE") || head.starts_with("\xFE\xFF")) return {};
    if (FirstRecord(head).starts_with(':')) return "ihex";
    for (const char c : head) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 && c != '\t' && c != '\r' && c != '\n' && u != 26) return "binary";
    }
    return {};
}

std::vector<std::string> InputFormats()
{
    std::vector<std::string> names;
    for (const TReaderEntry& reader : Readers) names.push_back(reader.Format);
    return names;
}

bool InputTakesLoadAddress(std::string_view format)
{
    const TReaderEntry* reader = FindReader(format);
    return reader && reader->TakesLoadAddress;
}

} // namespace romwright
