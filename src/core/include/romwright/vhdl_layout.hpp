#pragma once
// The text of the generated VHDL design unit: a fixed head and tail around
// the case branches, every line ending in CR LF.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "romwright/sink.hpp"

namespace romwright {

// The output line list of one run. Fixed lines are kept as text, branches as
// address and value only, and the text is formatted while it is written: a
// full 32 KiB memory is a megabyte of text that never has to exist at once.
class TVhdlLines {
public:
    void Add(std::string_view line);
    // "      when <addr> => MemData <= <value>;", addr below 2^24, value below 256.
    void AddBranch(long long addr, unsigned value);
    void ReserveBranches(std::size_t count);
    std::size_t Count() const { return count_; }

    // Every line followed by CR LF, handed out in pieces of at most 32 KiB.
    void WriteTo(const TWriteChunk& write) const;
    std::string Text() const;

private:
    struct TSegment {
        std::string Fixed;                  // lines with their CR LF
        std::vector<std::uint32_t> Branches; // addr << 8 | value
    };
    std::vector<TSegment> segments_;
    std::size_t count_ = 0;
};

void AppendHead(TVhdlLines& lines, std::string_view entityName, int addrSize);
void AppendTail(TVhdlLines& lines, std::string_view entityName);

// True when name can stand as the entity name: a VHDL basic identifier that
// is no reserved word and no name the description itself relies on.
bool IsValidEntityName(std::string_view name);

} // namespace romwright
