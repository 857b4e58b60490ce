#pragma once
// A ROM word as writers read it from the image: its bytes in the setup's
// byte order, the fill byte where the image holds none.
#include <cstdint>

#include "output/writer.hpp"
#include "rom_image.hpp"
#include "romwright/text.hpp"

namespace romwright {

inline std::uint64_t WordAt(const TRomImage& image, std::uint64_t word, const TWriterSetup& setup)
{
    std::uint64_t value = 0;
    const auto bytes = static_cast<std::uint64_t>(setup.WordBytes);
    for (std::uint64_t k = 0; k < bytes; ++k) {
        const std::uint64_t byte = image.ValueOr(word * bytes + k, setup.Fill & 0xFF);
        value |= byte << (8 * (setup.BigEndian ? bytes - 1 - k : k));
    }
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

// value in WordBytes * 2 hexadecimal digits, upper case, at out.
inline void PutWordHex(char* out, std::uint64_t value, int wordBytes) { PutHexDigits(out, value, 2 * wordBytes); }

} // namespace romwright
