#include "rom_image.hpp"

#include <algorithm>
#include <cstring>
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

std::int64_t TRomImage::MinAddr() const
{
    std::int64_t lowest = lowestPast_;
    for (const TRun& run : runs_) lowest = std::min<std::int64_t>(lowest, run.First);
    return lowest == INT64_MAX ? maxAddr_ : lowest;
}

void TRomImage::PutNew(std::int64_t first, const unsigned char* bytes, std::size_t count)
{
    if (count == 0) return;
    if (crop_) {
        const std::int64_t end = first + static_cast<std::int64_t>(count);
        const std::int64_t from = std::max<std::int64_t>(first, 0), to = std::min(end, Capacity());
        if (from >= to) {
            LeaveOut(count, first);
            return;
        }
        leftOut_ += count - static_cast<std::uint64_t>(to - from);
        bytes += from - first;
        first = from;
        count = static_cast<std::size_t>(to - from);
    }
    maxAddr_ = std::max(maxAddr_, first + static_cast<std::int64_t>(count) - 1);
    if (first >= Capacity()) {
        lowestPast_ = std::min(lowestPast_, first);
        return;
    }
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

namespace {

// Every take-th group of take bytes, stride bytes apart, from source to
// count groups at target one after another.
template <unsigned Take>
void Gather(unsigned char* target, const unsigned char* source, std::size_t count, std::size_t stride)
{
    for (std::size_t k = 0; k < count; ++k, source += stride, target += Take) std::memcpy(target, source, Take);
}

} // namespace

void TRomImage::MarkRange(std::size_t at, std::size_t count)
{
    for (; count > 0 && (at & 7) != 0; ++at, --count) Mark(at);
    std::memset(set_ + (at >> 3), 0xFF, count >> 3);
    at += count & ~std::size_t{7};
    for (count &= 7; count > 0; ++at, --count) Mark(at);
}

void TRomImage::PutPart(const TRomImage& whole, std::uint64_t first, std::uint64_t words, unsigned wordBytes,
                        unsigned skip, unsigned take)
{
    const std::uint64_t end = first + words * wordBytes;
    Clear(capacity_);
    // The bytes from whole's address from to to, all of one word's lane.
    const auto put = [&](std::uint64_t from, std::uint64_t to, std::uint64_t part) {
        const auto n = static_cast<std::size_t>(to - from);
        std::memcpy(bytes_ + part, whole.bytes_ + from, n);
        MarkRange(static_cast<std::size_t>(part), n);
        AddRun(static_cast<std::uint32_t>(part), static_cast<std::uint32_t>(n));
        maxAddr_ = std::max(maxAddr_, static_cast<std::int64_t>(part + n - 1));
    };
    // The lane's bytes of word w within the run's [from, to).
    const auto putWord = [&](std::uint64_t w, std::uint64_t from, std::uint64_t to) {
        const std::uint64_t lane = first + w * wordBytes + skip;
        const std::uint64_t lo = std::max(lane, from), hi = std::min(lane + take, to);
        if (lo < hi) put(lo, hi, w * take + (lo - lane));
    };
    for (const TRun& run : whole.runs_) {
        const std::uint64_t from = std::max<std::uint64_t>(run.First, first);
        const std::uint64_t to = std::min<std::uint64_t>(std::uint64_t{run.First} + run.Count, end);
        if (from >= to) continue;
        // The first and the last word may hold part of the run, every word
        // between holds it whole: those go in one stretch.
        const std::uint64_t w0 = (from - first) / wordBytes, w1 = (to - 1 - first) / wordBytes;
        putWord(w0, from, to);
        if (w1 == w0) continue;
        if (const std::uint64_t n = w1 - w0 - 1; n > 0) {
            const std::uint64_t part = (w0 + 1) * take;
            const unsigned char* const source = whole.bytes_ + first + (w0 + 1) * wordBytes + skip;
            unsigned char* const target = bytes_ + part;
            const auto count = static_cast<std::size_t>(n);
            switch (take) {
            case 1: Gather<1>(target, source, count, wordBytes); break;
            case 2: Gather<2>(target, source, count, wordBytes); break;
            case 4: Gather<4>(target, source, count, wordBytes); break;
            default:
                if (take == wordBytes) {
                    std::memcpy(target, source, count * take);
                } else {
                    for (std::size_t k = 0; k < count; ++k) std::memcpy(target + k * take, source + k * wordBytes, take);
                }
            }
            const auto length = static_cast<std::size_t>(n * take);
            MarkRange(static_cast<std::size_t>(part), length);
            AddRun(static_cast<std::uint32_t>(part), static_cast<std::uint32_t>(length));
            maxAddr_ = std::max(maxAddr_, static_cast<std::int64_t>(part + length - 1));
        }
        putWord(w1, from, to);
    }
}

} // namespace romwright
