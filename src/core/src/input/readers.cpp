// Every input format, one line each.
#include <iterator>

#include "input/intel_hex.hpp"
#include "input/reader.hpp"

namespace romwright {

namespace {

constexpr TReaderEntry Readers[] = {
    {"ihex", ReadIntelHex},
};

} // namespace

const TReaderEntry* FindReader(std::string_view format)
{
    for (const TReaderEntry& reader : Readers)
        if (format == reader.Format) return &reader;
    return nullptr;
}

} // namespace romwright
