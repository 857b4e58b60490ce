#include "placeholder.hpp"

#include <cstddef>

#include "romwright/errors.hpp"

namespace romwright {

namespace {

// SplitMix64's finaliser: a bijection of 64-bit values, so the words of one
// seed are all distinct before they are cut to the ROM's width, and any
// 256 of them in a row match another 256 only by chance.
std::uint64_t Mix(std::uint64_t x)
{
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

[[noreturn]] void NeverTwice(const void*, std::int64_t, unsigned, unsigned)
{
    throw ERomwrightError("placeholder: an address put twice");
}

} // namespace

TPlaceholderImage::TPlaceholderImage(std::uint32_t sizeBytes, std::uint64_t seed)
    : storage_(TRomImage::StorageBytes(static_cast<int>(sizeBytes))),
      image_(static_cast<int>(sizeBytes), storage_, NeverTwice)
{
    // Eight bytes at a time, the lowest first: the same bytes whatever the
    // word's width and byte order.
    const std::uint64_t key = Mix(seed ^ 0x526F6D7772696768ull);
    unsigned char bytes[8];
    for (std::uint32_t at = 0; at < sizeBytes; at += 8) {
        const std::uint64_t value = Mix(key + at / 8);
        for (int k = 0; k < 8; ++k) bytes[k] = static_cast<unsigned char>(value >> (8 * k));
        const std::size_t count = sizeBytes - at < 8 ? sizeBytes - at : 8;
        image_.Put(at, bytes, count);
    }
}

} // namespace romwright
