#include "input/binary.hpp"

#include <algorithm>
#include <stdexcept>

#include "input/address_map.hpp"
#include "rom_image.hpp"

namespace romwright {

void ReadBinary(const TReadInput& read, std::span<char> block, std::string_view, TRomImage& image,
                const TReadOptions& options)
{
    if (block.empty()) throw std::invalid_argument("empty read block");
    const TAddressMap map(options);
    std::int64_t address = options.Load; // of the next byte, in the input
    std::size_t total = 0;
    for (;;) {
        // As the line reader: a fresh page costs more than a read call, so
        // the reads stay in the block's first pages until the input is large.
        const std::size_t want = std::min(block.size(), std::max(ReadWindow, total / 4));
        const std::size_t n = read(block.data(), want);
        if (n == 0) return;
        map.Put(image, map.Rom(address), reinterpret_cast<const unsigned char*>(block.data()), n);
        address += static_cast<std::int64_t>(n);
        total += n;
    }
}

} // namespace romwright
