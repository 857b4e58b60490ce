// A Memory Initialization File, as Quartus reads it for a ROM's contents:
// the width and depth, then an address and word a line, in hexadecimal. A
// run of fill words is one address range, so a large memory with little
// data stays small. Lines end in LF: Quartus takes any white space between
// its tokens, and the other memory files end their lines so.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "output/page_writer.hpp"
#include "output/words.hpp"
#include "output/writer.hpp"
#include "rom_image.hpp"

namespace romwright {

namespace {

constexpr std::string_view Tail = "END;\n";

std::string Head(const TWriterSetup& setup)
{
    return "WIDTH=" + std::to_string(setup.WordBits()) + ";\nDEPTH=" + std::to_string(setup.Depth) +
           ";\n\nADDRESS_RADIX=HEX;\nDATA_RADIX=HEX;\n\nCONTENT BEGIN\n";
}

class TMifWriter final : public TRomWriter {
public:
    TMifWriter(const TRomImage& image, const TWriterSetup& setup)
        : image_(image), setup_(setup), fill_(FillWord(setup)), addrDigits_(AddrDigits(setup.Depth)),
          wordDigits_(2 * setup.WordBytes)
    {
    }

    std::size_t Size() const override
    {
        std::size_t size = Head(setup_).size() + Tail.size();
        ForEachLine([&](std::uint64_t first, std::uint64_t last, std::uint64_t) {
            size += LineSize(first, last);
            return true;
        });
        return size;
    }

    void Write(const TWriteChunk& write, std::span<char> buffer, const bool* enough) const override
    {
        detail::TPageWriter out(buffer, write, LongestLine, enough);
        out.Put(Head(setup_));
        char room[LongestLine];
        const bool whole = ForEachLine([&](std::uint64_t first, std::uint64_t last, std::uint64_t value) {
            char* const line = out.Start(room);
            char* q = line;
            std::memcpy(q, "    [", 5);
            q += first == last ? 4 : 5;
            PutHexDigits(q, first, addrDigits_);
            q += addrDigits_;
            if (first != last) {
                std::memcpy(q, "..", 2);
                PutHexDigits(q + 2, last, addrDigits_);
                q += 2 + addrDigits_;
                *q++ = ']';
            }
            std::memcpy(q, " : ", 3);
            PutWordHex(q + 3, value, setup_.WordBytes);
            q += 3 + wordDigits_;
            std::memcpy(q, ";\n", 2);
            return out.Take(line, q + 2);
        });
        if (!whole) return;
        out.Put(Tail);
        out.Finish();
    }

private:
    // "    [" 6 digits ".." 6 digits "] : " 16 digits ";\n" and to spare.
    static constexpr std::size_t LongestLine = 64;

    // The fewest that write the last address; Quartus reads any count.
    static int AddrDigits(std::uint64_t depth)
    {
        int digits = 1;
        while (digits < 16 && (depth - 1) >> (4 * digits) != 0) ++digits;
        return digits;
    }

    // "    A : W;\n" or "    [A..A] : W;\n".
    std::size_t LineSize(std::uint64_t first, std::uint64_t last) const
    {
        const auto addr = static_cast<std::size_t>(addrDigits_);
        const auto word = static_cast<std::size_t>(wordDigits_);
        return first == last ? 4 + addr + 3 + word + 2 : 5 + addr + 2 + addr + 1 + 3 + word + 2;
    }

    // Hands line(first, last, value) each line's words in address order: a
    // word a line, but a run of two or more fill words is one line. Stops
    // when line gives false, and then gives false itself.
    template <class TLine>
    bool ForEachLine(TLine&& line) const
    {
        for (std::uint64_t word = 0; word < setup_.Depth;) {
            const std::uint64_t value = WordAt(image_, word, setup_);
            std::uint64_t last = word;
            if (value == fill_)
                while (last + 1 < setup_.Depth && WordAt(image_, last + 1, setup_) == fill_) ++last;
            if (!line(word, last, value)) return false;
            word = last + 1;
        }
        return true;
    }

    const TRomImage& image_;
    TWriterSetup setup_;
    std::uint64_t fill_;
    int addrDigits_;
    int wordDigits_;
};

} // namespace

extern const TWriterEntry MifWriter{"mif", "", AcceptsAnyName, MakeWriter<TMifWriter>};

} // namespace romwright
