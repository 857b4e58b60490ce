#pragma once
// A ROM of pseudo-random words in place of the firmware's: a bitstream built
// with it can have its ROM found and swapped for real firmware afterwards
// (icebram, ecpbram), which a ROM of repeated fill cannot.
#include <cstdint>
#include <vector>

#include "rom_image.hpp"

namespace romwright {

class TPlaceholderImage {
public:
    // sizeBytes bytes, every one of them held; the same seed gives the same
    // bytes on every system.
    TPlaceholderImage(std::uint32_t sizeBytes, std::uint64_t seed);
    const TRomImage& Image() const { return image_; }

private:
    std::vector<unsigned char> storage_;
    TRomImage image_;
};

} // namespace romwright
