#include "romwright/vhdl_sync.hpp"

#include <algorithm>
#include <cctype>
#include <string>

#include "romwright/vhdl_layout.hpp"

namespace romwright {

namespace {

constexpr std::size_t PerLine = 16;
constexpr char Digits[] = "0123456789ABCDEF";

void AppendHex(std::string& text, unsigned value, int width)
{
    for (int shift = 4 * (width - 1); shift >= 0; shift -= 4) text += Digits[(value >> shift) & 0xF];
}

} // namespace

void WriteSyncVhdl(const TRomImage& image, std::string_view entityName, int addrSize, int fill,
                   const TWriteChunk& write)
{
    const std::size_t depth = std::size_t{1} << addrSize;
    const auto values = image.Values();
    std::string text;
    text.reserve(1200 + depth * 7 + depth / PerLine * 16);
    text += "library IEEE;\r\n"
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
    for (std::size_t line = 0; line < depth; line += PerLine) {
        text += "       ";
        for (std::size_t addr = line; addr < line + PerLine; ++addr) {
            const int value = addr < values.size() && values[addr] >= 0 ? values[addr] : fill;
            text += " x\"";
            AppendHex(text, static_cast<unsigned>(value), 2);
            text += addr + 1 < depth ? "\"," : "\" ";
        }
        text += " -- ";
        AppendHex(text, static_cast<unsigned>(line), 4);
        text += "\r\n";
    }
    text += "    );\r\n"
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

    // Whole pages to the writer, as the case form does.
    constexpr std::size_t Piece = 32 * 1024;
    for (std::size_t at = 0; at < text.size(); at += Piece)
        write(std::string_view(text).substr(at, Piece));
}

bool IsValidSyncEntityName(std::string_view name)
{
    if (!IsValidEntityName(name)) return false;
    std::string lower(name);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    static constexpr std::string_view Used[] = {"numeric_std", "unsigned", "signed", "to_integer",
                                                "rising_edge", "romcontent", "romcontenttype"};
    return std::find(std::begin(Used), std::end(Used), lower) == std::end(Used);
}

} // namespace romwright
