#pragma once
// The text of the generated VHDL design unit: a fixed head and tail around
// the case branches, every line ending in CR LF.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "romwright/sink.hpp"

namespace romwright {

namespace detail {

// Calls bits(word, mask) for the words of a bit set that hold the bits first
// to first + count - 1, mask selecting those bits, until it says false.
template <class TBits>
bool ForBitRange(std::size_t first, std::size_t count, TBits bits)
{
    for (std::size_t i = first, end = first + count; i < end;) {
        const std::size_t bit = i % 64;
        const std::size_t n = std::min<std::size_t>(64 - bit, end - i);
        const std::uint64_t mask = (n == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1) << bit;
        if (!bits(i / 64, mask)) return false;
        i += n;
    }
    return true;
}

// memcmp(a, b, count) == 0 without a call: records are a few words long.
inline bool SameBytes(const unsigned char* a, const unsigned char* b, std::size_t count)
{
    const auto word = [](const unsigned char* p) {
        std::uint64_t w;
        std::memcpy(&w, p, sizeof w);
        return w;
    };
    if (count < 8) {
        for (std::size_t k = 0; k < count; ++k)
            if (a[k] != b[k]) return false;
        return true;
    }
    std::size_t k = 0;
    for (; k + 8 <= count; k += 8)
        if (word(a + k) != word(b + k)) return false;
    return k == count || word(a + count - 8) == word(b + count - 8);
}

} // namespace detail

// The output line list of one run. Fixed lines are kept as text, branches as
// runs of consecutive addresses over a table of values by address, and the
// text is formatted while it is written: a full 32 KiB memory is a megabyte
// of text that never has to exist at once, and its branches take a byte each.
class TVhdlLines {
public:
    void Add(std::string_view line);
    // "      when <addr> => MemData <= <value>;", addr below 2^24, value below
    // 256. A case statement takes every choice once: an address that has a
    // branch already throws std::logic_error.
    void AddBranch(long long addr, unsigned value);
    // AddBranch for first, first + 1, ... with bytes[0], bytes[1], ...; when
    // any of these addresses has a branch already, throws std::logic_error
    // and adds none.
    void AddBranches(long long first, const unsigned char* bytes, std::size_t count);
    // Sizes the value table for addresses below count.
    void ReserveBranches(std::size_t count);
    std::size_t Count() const { return count_; }

    // The value of the branch at addr, or -1 when there is none.
    int BranchValue(long long addr) const;
    // Whether any of the addresses first to first + count - 1 has a branch.
    bool AnyBranch(long long first, std::size_t count) const;
    // The addresses first to first + count - 1 all have branches, holding
    // bytes[0] to bytes[count - 1].
    bool BranchesHold(long long first, const unsigned char* bytes, std::size_t count) const
    {
        const auto a = static_cast<std::size_t>(first);
        if (first < 0 || count > valueAt_.size() || a > valueAt_.size() - count) return false;
        // A cell without a branch holds 0, so the values alone do not tell.
        return detail::SameBytes(&valueAt_[a], bytes, count) &&
               detail::ForBitRange(a, count, [this](std::size_t word, std::uint64_t mask) {
                   return (present_[word] & mask) == mask;
               });
    }

    // Every line followed by CR LF, handed out in pieces of at most the
    // buffer's size (32 KiB of its own when none is given).
    void WriteTo(const TWriteChunk& write) const;
    void WriteTo(const TWriteChunk& write, std::span<char> buffer) const;
    std::string Text() const;

private:
    struct TRun {
        std::uint32_t First; // address
        std::uint32_t Count;
    };
    struct TSegment {
        std::string Fixed;       // lines with their CR LF
        std::vector<TRun> Runs; // branches in the order they came
    };
    std::vector<TSegment> segments_;
    std::vector<std::uint8_t> valueAt_;
    std::vector<std::uint64_t> present_; // a bit per address of valueAt_
    std::size_t count_ = 0;
};

void AppendHead(TVhdlLines& lines, std::string_view entityName, int addrSize);
void AppendTail(TVhdlLines& lines, std::string_view entityName);

// True when name can stand as the entity name: a VHDL basic identifier that
// is no reserved word and no name the description itself relies on.
bool IsValidEntityName(std::string_view name);

} // namespace romwright
