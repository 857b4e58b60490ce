#pragma once
// Motorola S-records with a correct count and checksum, for building test inputs.
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace romwright::test {

// "S" type count address data checksum, upper case, no line end; the address
// takes the type's 2, 3 or 4 bytes.
inline std::string SrecRecord(int type, std::uint32_t address, std::span<const unsigned char> data)
{
    const int addressBytes = type == 2 || type == 6 || type == 8 ? 3 : type == 3 || type == 7 ? 4 : 2;
    const int count = addressBytes + static_cast<int>(data.size()) + 1;
    char buf[16];
    std::snprintf(buf, sizeof buf, "S%d%02X", type, count & 0xFF);
    std::string line = buf;
    unsigned sum = static_cast<unsigned>(count);
    for (int k = addressBytes - 1; k >= 0; --k) {
        const unsigned byte = address >> (8 * k) & 0xFF;
        std::snprintf(buf, sizeof buf, "%02X", byte);
        line += buf;
        sum += byte;
    }
    for (const unsigned char byte : data) {
        std::snprintf(buf, sizeof buf, "%02X", byte);
        line += buf;
        sum += byte;
    }
    std::snprintf(buf, sizeof buf, "%02X", ~sum & 0xFF);
    return line + buf;
}

} // namespace romwright::test
