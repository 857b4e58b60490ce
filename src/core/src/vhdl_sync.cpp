#include "romwright/vhdl_sync.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "romwright/text.hpp"
#include "romwright/vhdl_layout.hpp"
#include "page_writer.hpp"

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
    std::string text = "library IEEE;\r\n"
                       "use IEEE.std_logic_1164.all;\r\n"
                       "use IEEE.numeric_std.all;\r\n"
                       "\r\n"
                       "entity ";
    text += entityName;
    text += " is\r\n"
            "port (\r\n"
            "    Clk: in std_logic;\r\n"
            "    Addr: in std_logic_vector(15 downto 0);\r\n"
            "    ReadEnable: in std_logic;\r\n"
            "    DataOut: out std_logic_vector(7 downto 0)\r\n"
            ");\r\n"
            "end ";
    text += entityName;
    text += ";\r\n"
            "\r\n"
            "architecture ";
    text += entityName;
    text += "_0 of ";
    text += entityName;
    text += " is\r\n"
            "\r\n"
            "    constant AddrSize : natural := ";
    text += std::to_string(addrSize);
    text += ";\r\n"
            "    type RomContentType is array (0 to 2**AddrSize - 1) of std_logic_vector(7 downto 0);\r\n"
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
                       "\r\n"
                       "end ";
    text += entityName;
    text += "_0;\r\n";
    return text;
}

} // namespace

void WriteSyncVhdl(const TRomImage& image, std::string_view entityName, int addrSize, int fill,
                   const TWriteChunk& write)
{
    char buffer[32 * 1024];
    WriteSyncVhdl(image, entityName, addrSize, fill, write, buffer);
}

void WriteSyncVhdl(const TRomImage& image, std::string_view entityName, int addrSize, int fill,
                   const TWriteChunk& write, std::span<char> buffer, const bool* enough)
{
    detail::TPageWriter out(buffer, write, LineSize + 1, enough);
    out.Put(Head(entityName, addrSize));

    // "        x\"HH\", ... x\"HH\", -- AAAA" for sixteen addresses a line; the
    // last entry of all has a blank in place of its comma. A line is made in
    // the writer's buffer where it fits, else in a room of its own.
    const std::size_t depth = std::size_t{1} << addrSize;
    const std::size_t kept = std::min(depth, static_cast<std::size_t>(image.Capacity()));
    const unsigned char* const bytes = image.Bytes();
    char room[LineSize + 1];
    for (std::size_t first = 0; first < depth; first += PerLine) {
        char* const line = out.Start(room);
        char* q = line;
        std::memcpy(q, "        ", 8);
        q += 7;
        for (std::size_t addr = first; addr < first + PerLine; ++addr) {
            const unsigned value =
                addr < kept && image.Has(addr) ? bytes[addr] : static_cast<unsigned>(fill & 0xFF);
            std::memcpy(q, EntryTexts.text[value], 8);
            q += EntrySize;
        }
        if (first + PerLine == depth) q[-1] = ' ';
        char tail[10] = {' ', '-', '-', ' ', Digits[(first >> 12) & 0xF], Digits[(first >> 8) & 0xF],
                         Digits[(first >> 4) & 0xF], Digits[first & 0xF], '\r', '\n'};
        std::memcpy(q, tail, 10);
        if (!out.Take(line, line + LineSize)) return;
    }

    out.Put(Tail(entityName));
    out.Finish();
}

std::size_t SyncVhdlSize(std::string_view entityName, int addrSize)
{
    return Head(entityName, addrSize).size() + ((std::size_t{1} << addrSize) / PerLine) * LineSize +
           Tail(entityName).size();
}

bool IsValidSyncEntityName(std::string_view name)
{
    if (!IsValidEntityName(name)) return false;
    const std::string lower = ToLowerAscii(name);
    static constexpr std::string_view Used[] = {"numeric_std", "unsigned", "signed", "to_integer",
                                                "rising_edge", "romcontent", "romcontenttype"};
    return std::find(std::begin(Used), std::end(Used), lower) == std::end(Used);
}

} // namespace romwright
