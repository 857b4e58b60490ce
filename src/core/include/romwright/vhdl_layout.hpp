#pragma once
// The text of the generated VHDL design unit: a fixed head and tail around
// the case branches, every line ending in CR LF.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "romwright/rom_image.hpp"
#include "romwright/platform/sink.hpp"

namespace romwright {

// The output line list of one run: fixed lines, and the branches of a ROM
// image, one per address in the order the addresses first came. Branches are
// formatted while the text is written, so a full 32 KiB memory is a megabyte
// of text that never has to exist at once.
class TVhdlLines {
public:
    // Lines that already end in CR LF, taken as they stand.
    void AddLines(std::string lines);
    // "      when <addr> => MemData <= <value>;" for every address of image,
    // read when the text is written: image must outlive that.
    void AddBranches(const TRomImage& image);

    // Every line followed by CR LF, handed out in pieces of the buffer's
    // size, the last one shorter (32 KiB of its own when none is given);
    // no more pieces once *enough turns true.
    void WriteTo(const TWriteChunk& write) const;
    void WriteTo(const TWriteChunk& write, std::span<char> buffer, const bool* enough = nullptr) const;
    std::string Text() const;
    // The size of that text in bytes, without formatting it.
    std::size_t Size() const;

private:
    struct TSegment {
        std::string Fixed;                // lines with their CR LF
        const TRomImage* Image = nullptr; // or the branches of this image
    };
    std::vector<TSegment> segments_;
};

void AppendHead(TVhdlLines& lines, std::string_view entityName, int addrSize);
// fill is the value of every address without a branch (when others).
void AppendTail(TVhdlLines& lines, std::string_view entityName, int fill = 0);

// True when name can stand as the entity name: a VHDL basic identifier that
// is no reserved word and no name the description itself relies on.
bool IsValidEntityName(std::string_view name);

} // namespace romwright
