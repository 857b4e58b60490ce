#include "romwright/rom_image.hpp"

#include <algorithm>
#include <string>

#include "romwright/errors.hpp"
#include "romwright/detail/simd.hpp"

namespace romwright {

namespace {

bool NoneSet(const std::int16_t* cells, std::size_t count)
{
    return std::all_of(cells, cells + count, [](std::int16_t v) { return v < 0; });
}

} // namespace

TRomImage::TRomImage(int capacity)
    : values_(static_cast<std::size_t>(std::clamp(capacity, 0, 1 << 24)), std::int16_t{-1})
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
    const auto size = static_cast<std::int64_t>(values_.size());
    if (first >= size) return;
    const auto at = static_cast<std::size_t>(first);
    const std::size_t n = std::min(count, values_.size() - at);
    std::int16_t* const cells = values_.data() + at;
    if (Holds(cells, bytes, n)) return;
    if (NoneSet(cells, n)) {
        std::copy_n(bytes, n, cells);
        AddRun(static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(n));
        return;
    }
    for (std::size_t k = 0; k < n; ++k) {
        if (cells[k] < 0) {
            cells[k] = bytes[k];
            AddRun(static_cast<std::uint32_t>(at + k), 1);
        } else if (cells[k] != bytes[k]) {
            throw ERomwrightError("Address " + std::to_string(at + k) + " has two values: " +
                                  std::to_string(cells[k]) + " and " + std::to_string(bytes[k]));
        }
    }
}

} // namespace romwright
