#pragma once
// A ROM word as writers read it from the image: its bytes in the setup's
// byte order, the fill byte where the image holds none.
#include <array>
#include <cstdint>
#include <cstring>

#include "output/writer.hpp"
#include "rom_image.hpp"
#include "romwright/text.hpp"

namespace romwright {

inline std::uint64_t WordAt(const TRomImage& image, std::uint64_t word, const TWriterSetup& setup)
{
    const auto bytes = static_cast<unsigned>(setup.WordBytes);
    unsigned char values[8];
    image.ValuesOr(word * bytes, bytes, static_cast<unsigned char>(setup.Fill), values);
    std::uint64_t value = 0;
    for (unsigned k = 0; k < bytes; ++k)
        value |= std::uint64_t{values[k]} << (8 * (setup.BigEndian ? bytes - 1 - k : k));
    return value;
}

// The word whose every byte is the fill byte.
inline std::uint64_t FillWord(const TWriterSetup& setup)
{
    std::uint64_t value = 0;
    for (int k = 0; k < setup.WordBytes; ++k) value = value << 8 | (setup.Fill & 0xFF);
    return value;
}

// The low digits hexadecimal digits of value, upper case, at out.
inline void PutHexDigits(char* out, std::uint64_t value, int digits)
{
    for (int i = digits - 1; i >= 0; --i, value >>= 4) out[i] = HexDigits[value & 0xF];
}

// The two digits of every byte value, so a byte costs one copy.
inline constexpr std::array<char, 512> ByteHexPairs = [] {
    std::array<char, 512> pairs{};
    for (unsigned v = 0; v < 256; ++v) {
        pairs[2 * v] = HexDigits[v >> 4];
        pairs[2 * v + 1] = HexDigits[v & 0xF];
    }
    return pairs;
}();

// value in WordBytes * 2 hexadecimal digits, upper case, at out.
inline void PutWordHex(char* out, std::uint64_t value, int wordBytes)
{
    for (int i = wordBytes - 1; i >= 0; --i, value >>= 8) std::memcpy(out + 2 * i, &ByteHexPairs[2 * (value & 0xFF)], 2);
}

} // namespace romwright
