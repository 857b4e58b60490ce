#pragma once
// Intel HEX records with a correct checksum, for building test inputs.
#include <cstdio>
#include <span>
#include <string>

namespace romwright::test {

// ":" count address type data checksum, upper case, no line end.
inline std::string HexRecord(int address, std::span<const unsigned char> data, int type = 0)
{
    char buf[16];
    const int count = static_cast<int>(data.size());
    int sum = count + (address >> 8) + (address & 0xFF) + type;
    std::snprintf(buf, sizeof buf, ":%02X%04X%02X", count & 0xFF, address & 0xFFFF, type);
    std::string line = buf;
    for (const unsigned char byte : data) {
        std::snprintf(buf, sizeof buf, "%02X", byte);
        line += buf;
        sum += byte;
    }
    std::snprintf(buf, sizeof buf, "%02X", -sum & 0xFF);
    return line + buf;
}

} // namespace romwright::test
