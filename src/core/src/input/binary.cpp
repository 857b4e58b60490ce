#include "input/binary.hpp"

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
    for (;;) {
        const std::size_t n = source.ReadNext(block, 0);
        if (n == 0) return;
        map.Put(image, map.Rom(address), reinterpret_cast<const unsigned char*>(block.data()), n);
        address += static_cast<std::int64_t>(n);
    }
}

} // namespace romwright
