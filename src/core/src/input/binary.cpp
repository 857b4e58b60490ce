#include "input/binary.hpp"

#include <algorithm>
#include <stdexcept>

#include "input/address_map.hpp"
#include "input/elf.hpp"
#include "rom_image.hpp"

namespace romwright {

void ReadBinary(TInputSource& source, std::span<char> block, TRomImage& image, const TReadOptions& options)
{
    if (block.empty()) throw std::invalid_argument("empty read block");
    const TAddressMap map(options);
    std::int64_t address = options.Load; // of the next byte, in the input
    // An ELF taken byte by byte is seldom what was meant.
    char head[4];
    if (options.Warnings && StartsAsElf({head, source.ReadAt(0, head, sizeof head)}))
        options.Warnings->push_back(ElfAsBinaryText);
    // One 32-bit input space for every format: past its top the bytes go
    // on at 0, as Intel HEX's do.
    constexpr std::int64_t Top = std::int64_t{1} << 32;
    for (;;) {
        const std::size_t n = source.ReadNext(block, 0);
        if (n == 0) return;
        const auto* bytes = reinterpret_cast<const unsigned char*>(block.data());
        for (std::size_t done = 0; done < n;) {
            const auto part = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(n - done), Top - address));
            map.Put(image, map.Rom(address), bytes + done, part);
            done += part;
            address = (address + static_cast<std::int64_t>(part)) % Top;
        }
    }
}

} // namespace romwright
