#include "rom_image.hpp"

#include <algorithm>
#include <stdexcept>
#include <utility>


namespace romwright {

namespace {
std::size_t BitmapBytes(std::size_t capacity) { return (capacity + 7) / 8; }
// What the bitmap is cleared for at first: one page of it.
constexpr std::size_t FirstCleared = 8 * 4096;
} // namespace

std::size_t TRomImage::Clamped(int capacity) { return static_cast<std::size_t>(std::clamp(capacity, 0, 1 << 24)); }

std::size_t TRomImage::StorageBytes(int capacity)
{
    const std::size_t n = Clamped(capacity);
    return BitmapBytes(n) + std::max<std::size_t>(n, 4);
}

TRomImage::TRomImage(int capacity, std::span<unsigned char> storage, TOnTwoValues onTwoValues,
                     const void* context)
    : capacity_(Clamped(capacity)), cleared_(std::min(capacity_, FirstCleared)), set_(storage.data()),
      bytes_(storage.data() + BitmapBytes(capacity_)), onTwoValues_(onTwoValues), context_(context)
{
    if (storage.size() < StorageBytes(capacity)) throw std::invalid_argument("TRomImage: storage too small");
    // Set16 reads up to three bytes past the bits cleared.
    std::memset(set_, 0, BitmapBytes(cleared_) + 4);
}

void TRomImage::Clear(std::size_t end)
{
    // Doubling keeps a dense image's clearing to one pass over its bitmap.
    const std::size_t next = std::min(capacity_, std::max(end, 2 * cleared_));
    // Past the bitmap lie the values, some of them put already.
    const std::size_t from = BitmapBytes(cleared_) + 4, to = std::min(BitmapBytes(next) + 4, BitmapBytes(capacity_));
    if (to > from) std::memset(set_ + from, 0, to - from);
    cleared_ = next;
}

void TRomImage::TwoValues(std::size_t addr, unsigned had, unsigned given) const
{
    onTwoValues_(context_, static_cast<std::int64_t>(addr), had, given);
    throw std::logic_error("TRomImage: the rule for two values returned");
}

void TRomImage::NewRun(std::uint32_t first, std::uint32_t count)
{
    runs_.push_back({first, count});
}

void TRomImage::PutNew(std::int64_t first, const unsigned char* bytes, std::size_t count)
{
    if (count == 0) return;
    if (crop_) {
        const std::int64_t end = first + static_cast<std::int64_t>(count);
        const std::int64_t from = std::max<std::int64_t>(first, 0), to = std::min(end, Capacity());
        if (from >= to) {
            leftOut_ += count;
            return;
        }
        leftOut_ += count - static_cast<std::uint64_t>(to - from);
        bytes += from - first;
        first = from;
        count = static_cast<std::size_t>(to - from);
    }
    maxAddr_ = std::max(maxAddr_, first + static_cast<std::int64_t>(count) - 1);
    if (first >= Capacity()) return;
    const auto at = static_cast<std::size_t>(first);
    const std::size_t n = std::min(count, capacity_ - at);
    if (at + n > cleared_) Clear(at + n);
    unsigned char* const cells = bytes_ + at;
    std::size_t none = 0;
    for (std::size_t k = 0; k < n; ++k) none += !Has(at + k);
    if (none == n) {
        std::copy_n(bytes, n, cells);
        for (std::size_t k = 0; k < n; ++k) Mark(at + k);
        AddRun(static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(n));
        return;
    }
    for (std::size_t k = 0; k < n; ++k) {
        if (!Has(at + k)) {
            cells[k] = bytes[k];
            Mark(at + k);
            AddRun(static_cast<std::uint32_t>(at + k), 1);
        } else if (cells[k] != bytes[k]) {
            TwoValues(at + k, cells[k], bytes[k]);
        }
    }
}

} // namespace romwright
