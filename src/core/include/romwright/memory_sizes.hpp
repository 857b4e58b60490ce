#pragma once
// The memory sizes a run offers: one table that the window's list, the
// command line's names, its help and the automatic size all read.
#include <array>
#include <cstdint>

namespace romwright {

struct TMemorySize {
    int AddrSize;        // address bits the memory decodes
    int MemorySizeBytes; // 2^AddrSize
    const char* Label;   // the window's list entry
    const char* Name;    // the command line's name
};

// The ninth entry's label is empty on purpose: it stands for 32 KiB.
inline constexpr std::array<TMemorySize, 9> MemorySizes{{
    {7, 128, "128 bytes", "128"},
    {8, 256, "256 bytes", "256"},
    {9, 512, "512 bytes", "512"},
    {10, 1024, "1 kbyte", "1k"},
    {11, 2048, "2 kbytes", "2k"},
    {12, 4096, "4 kbytes", "4k"},
    {13, 8192, "8 kbytes", "8k"},
    {14, 16384, "16 kbytes", "16k"},
    {15, 32768, "", "32k"},
}};

// Index -1 (none) to 8; anything below 0 counts as 0, above 8 as 8.
constexpr const TMemorySize& MemorySizeFromIndex(int memorySizeIndex)
{
    const int last = static_cast<int>(MemorySizes.size()) - 1;
    return MemorySizes[static_cast<std::size_t>(memorySizeIndex < 0 ? 0 : memorySizeIndex > last ? last : memorySizeIndex)];
}

// The largest memory a run builds: any byte count up to this that is a whole
// number of words.
inline constexpr std::uint32_t LargestMemoryBytes = 16u << 20;

// The size --size auto takes for data up to maxAddr: the smallest of the
// table that holds it, above the table the next power of two, at most
// LargestMemoryBytes (which then is too small).
constexpr std::uint32_t AutoMemoryBytes(std::int64_t maxAddr)
{
    for (const TMemorySize& size : MemorySizes)
        if (maxAddr <= size.MemorySizeBytes - 1) return static_cast<std::uint32_t>(size.MemorySizeBytes);
    std::uint32_t bytes = static_cast<std::uint32_t>(MemorySizes.back().MemorySizeBytes);
    while (bytes < LargestMemoryBytes && maxAddr > static_cast<std::int64_t>(bytes) - 1) bytes *= 2;
    return bytes;
}

} // namespace romwright
