#pragma once
// The text of the generated VHDL design unit: a fixed head and tail around
// the case branches, every line ending in CR LF.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "romwright/sink.hpp"

namespace romwright {

// The output line list of one run. Fixed lines are kept as text, branches as
// runs of consecutive addresses over a table of values by address, and the
// text is formatted while it is written: a full 32 KiB memory is a megabyte
// of text that never has to exist at once.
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

    // The values by address, below the size ReserveBranches gave; -1 where
    // there is no branch.
    const std::int16_t* Values() const { return valueAt_.data(); }
    // The value of the branch at addr, or -1 when there is none.
    int BranchValue(long long addr) const;
    // Whether any of the addresses first to first + count - 1 has a branch.
    bool AnyBranch(long long first, std::size_t count) const;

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
    std::vector<std::int16_t> valueAt_;
    std::size_t count_ = 0;
};

void AppendHead(TVhdlLines& lines, std::string_view entityName, int addrSize);
void AppendTail(TVhdlLines& lines, std::string_view entityName);

// True when name can stand as the entity name: a VHDL basic identifier that
// is no reserved word and no name the description itself relies on.
bool IsValidEntityName(std::string_view name);

} // namespace romwright
