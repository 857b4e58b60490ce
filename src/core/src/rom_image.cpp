#include "romwright/rom_image.hpp"

#include <algorithm>
#include <string>

#include "romwright/errors.hpp"

namespace romwright {

TRomImage::TRomImage(int capacity)
    : capacity_(static_cast<std::size_t>(std::clamp(capacity, 0, 1 << 24))),
      bytes_(std::make_unique_for_overwrite<unsigned char[]>(capacity_)),
      set_(capacity_ / 8 + 8) // the rest of a byte, and room for Set16's load
{
}

void TRomImage::AddRun(std::uint32_t first, std::uint32_t count)
{
    if (!runs_.empty() && runs_.back().First + runs_.back().Count == first)
        runs_.back().Count += count;
    else
        runs_.push_back({first, count});
}

void TRomImage::PutNew(std::int64_t first, const unsigned char* bytes, std::size_t count)
{
    if (count == 0) return;
    maxAddr_ = std::max(maxAddr_, first + static_cast<std::int64_t>(count) - 1);
    if (first >= Capacity()) return;
    const auto at = static_cast<std::size_t>(first);
    const std::size_t n = std::min(count, capacity_ - at);
    unsigned char* const cells = bytes_.get() + at;
    std::size_t none = 0;
    for (std::size_t k = 0; k < n; ++k) none += !Has(at + k);
    if (none == n) {
        std::copy_n(bytes, n, cells);
        for (std::size_t k = 0; k < n; ++k) set_[(at + k) >> 3] |= static_cast<std::uint8_t>(1u << ((at + k) & 7));
        AddRun(static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(n));
        return;
    }
    for (std::size_t k = 0; k < n; ++k) {
        if (!Has(at + k)) {
            cells[k] = bytes[k];
            set_[(at + k) >> 3] |= static_cast<std::uint8_t>(1u << ((at + k) & 7));
            AddRun(static_cast<std::uint32_t>(at + k), 1);
        } else if (cells[k] != bytes[k]) {
            throw ERomwrightError("Address " + std::to_string(at + k) + " has two values: " +
                                  std::to_string(cells[k]) + " and " + std::to_string(bytes[k]));
        }
    }
}

} // namespace romwright
