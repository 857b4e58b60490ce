#pragma once
// The text of the generated VHDL design unit: a fixed head and tail around
// the case branches, every line ending in CR LF.
#include <cstddef>
#include <string>
#include <string_view>

namespace romwright {

// The output line list of one run, kept as the finished bytes so that writing
// it out is a single write and no per-line allocations are made.
class TVhdlLines {
public:
    void Add(std::string_view line);
    // Appends "      when <addr> => MemData <= <value>;".
    void AddBranch(long long addr, unsigned value);
    const std::string& Text() const { return text_; }
    std::size_t Count() const { return count_; }
    void Reserve(std::size_t bytes) { text_.reserve(bytes); }

private:
    std::string text_;
    std::size_t count_ = 0;
};

inline constexpr int HeadLineCount = 49;
inline constexpr int TailLineCount = 11;

void AppendHead(TVhdlLines& lines, std::string_view entityName, int addrSize);
void AppendTail(TVhdlLines& lines, std::string_view entityName);

// True when name can stand as the entity name: a VHDL basic identifier that
// is no reserved word and no name the description itself relies on.
bool IsValidEntityName(std::string_view name);

} // namespace romwright
