#pragma once
// The memory one run builds from the input: a value per address, the order
// in which the addresses first came, and the highest address used.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "romwright/detail/simd.hpp"

namespace romwright {

class TRomImage {
public:
    // Addresses from capacity up (at most 2^24) only raise MaxAddr: such a
    // run is refused as too small anyway, and keeping them would cost memory.
    explicit TRomImage(int capacity);

    // Puts bytes[k] at address first + k, in that order. An address that
    // holds another value already throws ERomwrightError "Address <a> has two
    // values: <v1> and <v2>" (a case statement takes every choice once); the
    // bytes before it stay put. The same value again changes nothing.
    void Put(std::int64_t first, const unsigned char* bytes, std::size_t count)
    {
        // Repeated images give the same values again: one compare, no store.
        const std::int64_t last = first + static_cast<std::int64_t>(count) - 1;
        if (count > 0 && count <= 64 && first >= 0 && last < static_cast<std::int64_t>(values_.size()) &&
            Holds(values_.data() + first, bytes, count)) {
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
        if (first >= 0 && first + 16 <= static_cast<std::int64_t>(values_.size())) {
            auto* const cells = reinterpret_cast<__m128i*>(values_.data() + first);
            const __m128i zero = _mm_setzero_si128();
            const __m128i lo = _mm_unpacklo_epi8(bytes, zero), hi = _mm_unpackhi_epi8(bytes, zero);
            const __m128i had0 = _mm_loadu_si128(cells), had1 = _mm_loadu_si128(cells + 1);
            const __m128i same = _mm_and_si128(_mm_cmpeq_epi16(lo, had0), _mm_cmpeq_epi16(hi, had1));
            // An empty cell is -1 and a byte never has all bits set.
            const __m128i empty = _mm_cmpeq_epi16(_mm_and_si128(had0, had1), _mm_set1_epi16(-1));
            if (_mm_movemask_epi8(same) == 0xFFFF) {
                if (first + 15 > maxAddr_) maxAddr_ = first + 15;
                return;
            }
            if (_mm_movemask_epi8(empty) == 0xFFFF) {
                _mm_storeu_si128(cells, lo);
                _mm_storeu_si128(cells + 1, hi);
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

    // The highest address put so far, 0 before any.
    std::int64_t MaxAddr() const { return maxAddr_; }

    // The value at addr, or -1 when it holds none.
    int ValueAt(std::int64_t addr) const
    {
        return addr >= 0 && static_cast<std::uint64_t>(addr) < values_.size() ? values_[static_cast<std::size_t>(addr)]
                                                                               : -1;
    }

    // The values by address below the capacity, -1 where none.
    std::span<const std::int16_t> Values() const { return values_; }

    // Consecutive addresses that came one after another.
    struct TRun {
        std::uint32_t First;
        std::uint32_t Count;
    };
    // Every address that holds a value, once, in the order it first came.
    std::span<const TRun> Runs() const { return runs_; }

private:
    // Every cell holds the byte at its place already.
    static bool Holds(const std::int16_t* cells, const unsigned char* bytes, std::size_t count)
    {
        std::size_t k = 0;
#if defined(ROMWRIGHT_SSE2)
        for (; k + 8 <= count; k += 8) {
            const __m128i wide =
                _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes + k)), _mm_setzero_si128());
            const __m128i have = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + k));
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(wide, have)) != 0xFFFF) return false;
        }
#endif
        for (; k < count; ++k)
            if (cells[k] != bytes[k]) return false;
        return true;
    }
    void PutNew(std::int64_t first, const unsigned char* bytes, std::size_t count);
    void AddRun(std::uint32_t first, std::uint32_t count);

    std::vector<std::int16_t> values_; // -1 where none, so a byte never equals it
    std::vector<TRun> runs_;
    std::int64_t maxAddr_ = 0;
};

} // namespace romwright
