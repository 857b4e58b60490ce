// An ELF read from any bytes, through blocks of any size: a clear error or
// the right ROM, never a crash or a read that starts past the file. The
// right ROM is what the loadable segments' file bytes give, decoded here the
// plain way from the whole file: every such byte at its address, nothing
// else, and their highest address.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string_view>
#include <vector>

#include "input/elf.hpp"
#include "rom_test.hpp"
#include "romwright/errors.hpp"

using namespace romwright;

namespace {

constexpr int Capacity = 4096;

std::uint64_t Field(std::string_view file, std::uint64_t at, int bytes, bool big)
{
    std::uint64_t value = 0;
    for (int k = 0; k < bytes; ++k) {
        const std::uint64_t from = at + static_cast<std::uint64_t>(big ? bytes - 1 - k : k);
        if (from >= file.size()) std::abort(); // the reader took a header the file does not hold
        value |= std::uint64_t{static_cast<unsigned char>(file[from])} << (8 * k);
    }
    return value;
}

// What an ELF the reader took puts in the ROM: address to value, and the
// highest address (-1 for none).
std::map<std::int64_t, unsigned char> Expected(std::string_view file, std::uint32_t base, std::int64_t& maxAddr)
{
    const bool is64 = file[4] == 2, big = file[5] == 2;
    const int word = is64 ? 8 : 4;
    const std::uint64_t phOff = Field(file, is64 ? 32 : 28, word, big);
    const std::uint64_t phEntSize = Field(file, is64 ? 54 : 42, 2, big);
    std::uint64_t phNum = Field(file, is64 ? 56 : 44, 2, big);
    const std::uint64_t shOff = Field(file, is64 ? 40 : 32, word, big);
    if (phNum == 0xFFFF && shOff != 0) phNum = Field(file, shOff + (is64 ? 44 : 28), 4, big);
    std::map<std::int64_t, unsigned char> rom;
    maxAddr = -1;
    for (std::uint64_t i = 0; i < phNum; ++i) {
        const std::uint64_t at = phOff + i * phEntSize;
        if (Field(file, at, 4, big) != 1) continue;
        const std::uint64_t offset = Field(file, at + (is64 ? 8 : 4), word, big);
        const std::uint64_t address = Field(file, at + (is64 ? 24 : 12), word, big) & 0xFFFFFFFF;
        const std::uint64_t fileSize = Field(file, at + (is64 ? 32 : 16), word, big);
        for (std::uint64_t k = 0; k < fileSize; ++k) {
            const std::int64_t romAddress = static_cast<std::int64_t>(address + k) - base;
            if (offset + k >= file.size() || romAddress < 0) std::abort(); // taken though broken
            maxAddr = std::max(maxAddr, romAddress);
            if (romAddress >= Capacity) continue;
            const auto value = static_cast<unsigned char>(file[offset + k]);
            const auto [place, added] = rom.emplace(romAddress, value);
            if (!added && place->second != value) std::abort(); // two values taken
        }
    }
    return rom;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) return 0;
    static constexpr std::size_t Blocks[] = {1, 7, 32, 56, 4096, 256 * 1024};
    std::vector<char> block(Blocks[data[0] % 6]);
    const std::uint32_t base = data[1] & 1 ? 0x100 : 0;
    const std::string_view file(reinterpret_cast<const char*>(data + 2), size - 2);

    TInputSource source("fuzz.elf", file.size(), [file](std::uint64_t offset, char* buffer, std::size_t count) {
        if (offset > file.size()) std::abort(); // a read that starts past the file
        const std::size_t n = std::min<std::uint64_t>(count, file.size() - offset);
        std::memcpy(buffer, file.data() + offset, n);
        return n;
    });
    test::TTestImage image(Capacity);
    TReadOptions options;
    options.Base = base;
    try {
        ReadElf(source, block, image, options);
    } catch (const ERomwrightError&) {
        return 0;
    }
    std::int64_t maxAddr = 0;
    const auto expected = Expected(file, base, maxAddr);
    if (image->MaxAddr() != std::max<std::int64_t>(maxAddr, 0)) std::abort();
    std::size_t held = 0;
    for (const TRomImage::TRun& run : image->Runs()) {
        const auto values = image->Values(run);
        for (std::uint32_t k = 0; k < run.Count; ++k) {
            const auto place = expected.find(run.First + k);
            if (place == expected.end() || place->second != values[k]) std::abort();
            ++held;
        }
    }
    if (held != expected.size()) std::abort();
    return 0;
}
