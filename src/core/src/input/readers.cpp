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

const TReaderEntry* DetectReader(std::string_view head)
{
    if (StartsAsElf(head)) return FindReader("elf");
    // A lower case start code too, for the S-record reading to refuse.
    if (head.size() >= 2 && (head[0] == 'S' || head[0] == 's') && head[1] >= '0' && head[1] <= '9')
        return FindReader("srec");
    return nullptr;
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
