// VHDL, sync style: the same entity and ports plus a clock input, the bytes
// in a constant array read on the clock's rising edge. A registered read is
// what synthesis tools need to place a ROM in block RAM; the case form
// becomes logic. Plain VHDL-93, every line ending in CR LF.
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "output/page_writer.hpp"
#include "output/vhdl.hpp"
#include "output/writer.hpp"
#include "rom_image.hpp"
#include "romwright/text.hpp"

namespace romwright {

namespace {

constexpr std::size_t PerLine = 16;
constexpr const char* Digits = HexDigits;

// " x\"HH\"," for every byte value, so an entry costs one fixed-size copy.
struct TEntryTexts {
    char text[256][8] = {};
    constexpr TEntryTexts()
    {
        for (unsigned v = 0; v < 256; ++v) {
            const char entry[8] = {' ', 'x', '"', Digits[v >> 4], Digits[v & 0xF], '"', ',', ' '};
            for (int i = 0; i < 8; ++i) text[v][i] = entry[i];
        }
    }
};
constexpr TEntryTexts EntryTexts;
constexpr std::size_t EntrySize = 7;
constexpr std::size_t LineSize = 7 + PerLine * EntrySize + 4 + 4 + 2;

std::string Head(std::string_view entityName, int addrSize)
{
    std::string text;
    AppendVhdlHead(text, entityName, addrSize, true);
    text += "    type RomContentType is array (0 to 2**AddrSize - 1) of std_logic_vector(7 downto 0);\r\n"
            "    constant RomContent : RomContentType := (\r\n";
    return text;
}

std::string Tail(std::string_view entityName)
{
    std::string text = "    );\r\n"
                       "\r\n"
                       "begin\r\n"
                       "\r\n"
                       "-- Read on the clock edge, so that synthesis can place the ROM in block RAM.\r\n"
                       "process (Clk)\r\n"
                       "begin\r\n"
                       "  if rising_edge(Clk) then\r\n"
                       "    if ReadEnable = '1' then\r\n"
                       "      DataOut <= RomContent(to_integer(unsigned(Addr(AddrSize-1 downto 0))));\r\n"
                       "    end if;\r\n"
                       "  end if;\r\n"
                       "end process;\r\n"
                       "\r\n";
    AppendVhdlEnd(text, entityName);
    return text;
}

class TVhdlSyncWriter final : public TRomWriter {
public:
    TVhdlSyncWriter(const TRomImage& image, const TWriterSetup& setup)
        : image_(image), entityName_(setup.EntityName), addrSize_(setup.AddrSize), fill_(setup.Fill & 0xFF)
    {
    }

    std::size_t Size() const override
    {
        return Head(entityName_, addrSize_).size() + ((std::size_t{1} << addrSize_) / PerLine) * LineSize +
               Tail(entityName_).size();
    }

    void Write(const TWriteChunk& write, std::span<char> buffer, const bool* enough) const override
    {
        detail::TPageWriter out(buffer, write, LineSize + 1, enough);
        out.Put(Head(entityName_, addrSize_));

        // "        x\"HH\", ... x\"HH\", -- AAAA" for sixteen addresses a line; the
        // last entry of all has a blank in place of its comma. A line is made in
        // the writer's buffer where it fits, else in a room of its own.
        const std::size_t depth = std::size_t{1} << addrSize_;
        char room[LineSize + 1];
        for (std::size_t first = 0; first < depth; first += PerLine) {
            char* const line = out.Start(room);
            char* q = line;
            std::memcpy(q, "        ", 8);
            q += 7;
            for (std::size_t addr = first; addr < first + PerLine; ++addr) {
                std::memcpy(q, EntryTexts.text[image_.ValueOr(addr, fill_)], 8);
                q += EntrySize;
            }
            if (first + PerLine == depth) q[-1] = ' ';
            char tail[10] = {' ', '-', '-', ' ', Digits[(first >> 12) & 0xF], Digits[(first >> 8) & 0xF],
                             Digits[(first >> 4) & 0xF], Digits[first & 0xF], '\r', '\n'};
            std::memcpy(q, tail, 10);
            if (!out.Take(line, line + LineSize)) return;
        }

        out.Put(Tail(entityName_));
        out.Finish();
    }

private:
    const TRomImage& image_;
    std::string_view entityName_;
    int addrSize_;
    unsigned fill_;
};

bool AcceptsName(std::string_view name)
{
    return IsValidVhdlEntityName(name, {"numeric_std", "unsigned", "signed", "to_integer", "rising_edge",
                                        "romcontent", "romcontenttype"});
}

std::unique_ptr<TRomWriter> Make(const TRomImage& image, const TWriterSetup& setup)
{
    return std::make_unique<TVhdlSyncWriter>(image, setup);
}

} // namespace

extern const TWriterEntry VhdlSyncWriter{"vhdl", "sync", AcceptsName, Make};

} // namespace romwright
