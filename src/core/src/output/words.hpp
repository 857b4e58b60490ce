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

namespace detail {

// A word of Bytes bytes: its values read in one step, in the host's order,
// then turned into the setup's.
template <unsigned Bytes>
std::uint64_t WordOf(const TRomImage& image, std::uint64_t word, unsigned char fill, bool bigEndian)
{
    unsigned char values[8];
    image.ValuesOr(word * Bytes, Bytes, fill, values);
    std::uint64_t value = 0;
    for (unsigned k = 0; k < Bytes; ++k)
        value |= std::uint64_t{values[k]} << (8 * (bigEndian ? Bytes - 1 - k : k));
    return value;
}

} // namespace detail

inline std::uint64_t WordAt(const TRomImage& image, std::uint64_t word, const TWriterSetup& setup)
{
    const auto fill = static_cast<unsigned char>(setup.Fill);
    switch (setup.WordBytes) {
    case 1: return image.ValueOr(word, fill);
    case 2: return detail::WordOf<2>(image, word, fill, setup.BigEndian);
    case 4: return detail::WordOf<4>(image, word, fill, setup.BigEndian);
    default: return detail::WordOf<8>(image, word, fill, setup.BigEndian);
    }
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
