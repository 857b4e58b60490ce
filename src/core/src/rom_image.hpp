#pragma once
// The memory one run builds from the input: a value per address, the order
// in which the addresses first came, and the highest address used.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "romwright/compiler.hpp"

namespace romwright {

// What an address given a second, different value does: it must throw (the
// run names its rule where it decides it). The values put before stay.
// context is what the image was given with it.
using TOnTwoValues = void (*)(const void* context, std::int64_t addr, unsigned had, unsigned given);

class TRomImage {
public:
    // Values are kept for addresses 0 to capacity - 1 (at most 2^24);
    // addresses from capacity up only raise MaxAddr: such a run is refused as
    // too small anyway, and keeping them would cost memory. storage holds
    // StorageBytes(capacity) bytes that the caller keeps for the image's
    // life: a run places it beside its other buffers so that together they
    // touch as few pages as they can.
    TRomImage(int capacity, std::span<unsigned char> storage, TOnTwoValues onTwoValues,
              const void* context = nullptr);
    static std::size_t StorageBytes(int capacity);
    TRomImage(const TRomImage&) = delete;
    TRomImage& operator=(const TRomImage&) = delete;

    // Puts bytes[k] at address first + k, in that order. An address that
    // holds another value already goes to the image's TOnTwoValues; the bytes
    // before it stay put. The same value again changes nothing.
    void Put(std::int64_t first, const unsigned char* bytes, std::size_t count)
    {
        puts_ += count != 0;
        // Repeated images give the same values again: one compare, no store.
        const std::int64_t last = first + static_cast<std::int64_t>(count) - 1;
        if (count > 0 && count <= 64 && first >= 0 && last < static_cast<std::int64_t>(cleared_) &&
            AllSet(static_cast<std::size_t>(first), count) &&
            std::memcmp(bytes_ + first, bytes, count) == 0) {
            if (last > maxAddr_) maxAddr_ = last;
            return;
        }
        PutNew(first, bytes, count);
    }

#if defined(ROMWRIGHT_SSE2)
    // Put for sixteen bytes held in a register: compared in place when the
    // cells hold them already, the common case of repeated images.
    void Put16(std::int64_t first, __m128i bytes)
    {
        ++puts_;
        if (first >= 0 && first + 16 <= static_cast<std::int64_t>(cleared_)) {
            const auto at = static_cast<std::size_t>(first);
            auto* const cells = reinterpret_cast<__m128i*>(bytes_ + at);
            const unsigned set = Set16(at);
            if (set == 0xFFFF) {
                if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(cells), bytes)) == 0xFFFF) {
                    if (first + 15 > maxAddr_) maxAddr_ = first + 15;
                    return;
                }
            } else if (set == 0) {
                _mm_storeu_si128(cells, bytes);
                Mark16(at);
                if (first + 15 > maxAddr_) maxAddr_ = first + 15;
                AddRun(static_cast<std::uint32_t>(first), 16);
                return;
            }
        }
        unsigned char held[16];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(held), bytes);
        PutNew(first, held, 16);
    }
#endif

    // Puts the bytes of whole that a part of it holds, an empty image's
    // only puts: of the words from byte first, words of wordBytes bytes
    // each, the take bytes from skip, one part word a word, in the order
    // whole's addresses came. A lane or a bank of a ROM is such a part.
    void PutPart(const TRomImage& whole, std::uint64_t first, std::uint64_t words, unsigned wordBytes, unsigned skip,
                 unsigned take);

    // From now on bytes outside 0 to Capacity() - 1 are left out and
    // counted, not refused; they raise no MaxAddr.
    void Crop() { crop_ = true; }
    // count bytes from address from on left out past the capacity.
    void LeaveOut(std::uint64_t count, std::int64_t from)
    {
        leftOut_ += count;
        lowestLeftOut_ = std::min(lowestLeftOut_, from);
    }
    std::uint64_t LeftOut() const { return leftOut_; }
    // The lowest address of a byte left out, meaningful once one was.
    std::int64_t LowestLeftOut() const { return lowestLeftOut_; }

    // The highest address put so far, 0 before any.
    std::int64_t MaxAddr() const { return maxAddr_; }
    // How many puts of at least one byte there were, those that changed
    // nothing, left bytes out or went past the capacity too: whether an
    // input gave any data.
    std::uint64_t Puts() const { return puts_; }
    // The lowest, past the capacity too; MaxAddr before any. Counted from
    // the runs: only a run that failed asks.
    std::int64_t MinAddr() const;

    // What writers read. Consecutive addresses that came one after another:
    struct TRun {
        std::uint32_t First;
        std::uint32_t Count;
    };
    // every address that holds a value, once, in the order it first came;
    std::span<const TRun> Runs() const { return runs_; }
    // the values of one of those runs;
    std::span<const unsigned char> Values(const TRun& run) const { return {bytes_ + run.First, run.Count}; }
    // the value at addr, or fill where it holds none;
    unsigned ValueOr(std::uint64_t addr, unsigned fill) const
    {
        return addr < cleared_ && Has(static_cast<std::size_t>(addr)) ? bytes_[addr] : fill;
    }
    // the count values from addr, a multiple of count (a power of two up to
    // 8), the same way: a word's bits share one byte of the bitmap.
    void ValuesOr(std::uint64_t addr, unsigned count, unsigned char fill, unsigned char* out) const
    {
        if (addr + count <= cleared_) {
            const unsigned all = (1u << count) - 1;
            const unsigned set = (set_[addr >> 3] >> (addr & 7)) & all;
            if (set == all) {
                std::memcpy(out, bytes_ + addr, count);
                return;
            }
            if (set == 0) {
                std::memset(out, fill, count);
                return;
            }
        }
        for (unsigned k = 0; k < count; ++k) out[k] = static_cast<unsigned char>(ValueOr(addr + k, fill));
    }

    // The 64 values from at, a multiple of 64, the same way: the image's own
    // bytes where it holds all of them, else scratch's, filled in. Writers
    // take a large memory in such blocks, a bitmap word each.
    const unsigned char* Values64(std::uint64_t at, unsigned char fill, unsigned char* scratch) const
    {
        // All held lies within the capacity; past it nothing is held.
        const std::uint64_t set = Held64(at);
        if (set == ~std::uint64_t{0}) return bytes_ + at;
        if (set == 0) {
            std::memset(scratch, fill, 64);
            return scratch;
        }
        for (unsigned k = 0; k < 64; ++k) scratch[k] = (set >> k) & 1 ? bytes_[at + k] : fill;
        return scratch;
    }

    // Which of the 64 addresses from at, a multiple of 64, hold a value: bit
    // k for address at + k.
    std::uint64_t Held64(std::uint64_t at) const
    {
        if (at + 64 <= cleared_) {
            std::uint64_t set;
            std::memcpy(&set, set_ + (at >> 3), 8);
            return set;
        }
        std::uint64_t set = 0;
        for (std::uint64_t k = 0; at + k < cleared_ && k < 64; ++k) set |= std::uint64_t{Has(static_cast<std::size_t>(at + k))} << k;
        return set;
    }

    // Values are kept for addresses 0 to Capacity() - 1.
    std::int64_t Capacity() const { return static_cast<std::int64_t>(capacity_); }

private:
    bool Has(std::size_t addr) const { return (set_[addr >> 3] >> (addr & 7)) & 1; }
    // The set bits of the sixteen addresses from at: one unaligned load, as
    // the bitmap has room past its end.
    unsigned Set16(std::size_t at) const
    {
        std::uint32_t word;
        std::memcpy(&word, set_ + (at >> 3), 4);
        return (word >> (at & 7)) & 0xFFFF;
    }
    void Mark(std::size_t addr) { set_[addr >> 3] |= static_cast<std::uint8_t>(1u << (addr & 7)); }
    void MarkRange(std::size_t at, std::size_t count);
    void Mark16(std::size_t at)
    {
        std::uint32_t word;
        std::memcpy(&word, set_ + (at >> 3), 4);
        word |= std::uint32_t{0xFFFF} << (at & 7);
        std::memcpy(set_ + (at >> 3), &word, 4);
    }
    bool AllSet(std::size_t at, std::size_t count) const
    {
        for (; count >= 16; at += 16, count -= 16)
            if (Set16(at) != 0xFFFF) return false;
        const unsigned mask = (1u << count) - 1;
        return (Set16(at) & mask) == mask;
    }
    void PutNew(std::int64_t first, const unsigned char* bytes, std::size_t count);
    // Clears the bitmap up to address end at least.
    void Clear(std::size_t end);
    // Most puts continue the last run: that step stays inline.
    void AddRun(std::uint32_t first, std::uint32_t count)
    {
        if (!runs_.empty() && runs_.back().First + runs_.back().Count == first) [[likely]]
            runs_.back().Count += count;
        else
            NewRun(first, count);
    }
    void NewRun(std::uint32_t first, std::uint32_t count);

    static std::size_t Clamped(int capacity);
    [[noreturn]] void TwoValues(std::size_t addr, unsigned had, unsigned given) const;

    // The storage is the bitmap, a bit per address with the lowest bit
    // first, then the values. Set16's load reads up to three bytes past the
    // bitmap, into the values' first bytes, which are set for it. Only bytes
    // put are written: a page of a large memory that gets no value is never
    // touched. The bitmap is cleared as far as the puts reach, not to the
    // capacity at once: a run sized from its data has the largest capacity,
    // and clearing all of its bitmap would cost a small ROM most of its run.
    // Every address from cleared_ up holds no value.
    std::size_t capacity_;
    std::size_t cleared_;
    std::uint8_t* set_;
    unsigned char* bytes_;
    std::vector<TRun> runs_;
    std::int64_t maxAddr_ = 0;
    std::uint64_t puts_ = 0;
    std::int64_t lowestPast_ = INT64_MAX; // the lowest address put past the capacity
    std::int64_t lowestLeftOut_ = INT64_MAX;
    bool crop_ = false;
    std::uint64_t leftOut_ = 0;
    TOnTwoValues onTwoValues_;
    const void* context_;
};

} // namespace romwright
