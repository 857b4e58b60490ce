// The text rules every layer shares: a cut by UTF-8 characters never splits
// one, and counts a byte that starts no well-formed sequence as one.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "romwright/text.hpp"

using namespace romwright;

TEST(Text, Utf8CutsKeepWholeCharacters)
{
    struct TRow {
        const char* Name;
        std::string_view Text;
        std::size_t Keep;          // Utf8Prefix(Text, Keep) is Prefix
        std::string_view Prefix;
        std::size_t Drop;          // Utf8DropLast(Text, Drop) is DropLast
        std::string_view DropLast;
    };
    const TRow rows[] = {
        {"ascii", "rom.vhd", 4, "rom.", 4, "rom"},
        {"two-byte", "r\xC3\xB6m.vhd", 2, "r\xC3\xB6", 4, "r\xC3\xB6m"},
        {"four-byte", "a\xF0\x9F\x98\x80.exe", 2, "a\xF0\x9F\x98\x80", 5, "a"},
        {"no more than the count", "\xC3\xA9.exe", 4, "\xC3\xA9.ex", 5, ""},
        {"Latin-1 bytes one each", "r\xF6m.vhd", 3, "r\xF6m", 4, "r\xF6m"},
        {"stray continuation", "\x80\x80\x80.x", 2, "\x80\x80", 2, "\x80\x80\x80"},
        {"cut sequence", "ab\xE2\x82", 3, "ab\xE2", 3, "a"},
        {"overlong form", "\xC0\xAF" "ab", 1, "\xC0", 1, "\xC0\xAF" "a"},
        {"surrogate", "\xED\xA0\x80z", 2, "\xED\xA0", 2, "\xED\xA0"},
        {"empty", "", 4, "", 4, ""},
    };
    for (const TRow& row : rows) {
        EXPECT_EQ(Utf8Prefix(row.Text, row.Keep), row.Prefix) << row.Name;
        EXPECT_EQ(Utf8DropLast(row.Text, row.Drop), row.DropLast) << row.Name;
    }
}

TEST(Text, AsciiCaseAndHexDigits)
{
    EXPECT_EQ(ToLowerAscii("RomContent_\xC3\x89Z"), "romcontent_\xC3\x89z");
    EXPECT_TRUE(EqualsNoCaseAscii("Layout", "LAYOUT"));
    EXPECT_FALSE(EqualsNoCaseAscii("\xC3\x89", "\xC3\xA9"));
    EXPECT_TRUE(EndsWithNoCaseAscii("C:\\ROM.VHD", ".vhd"));
    EXPECT_FALSE(EndsWithNoCaseAscii("vhd", ".vhd"));
    for (const char c : std::string_view("0123456789ABCDEFabcdef"))
        EXPECT_EQ(HexDigits[HexDigitValue(c)], c >= 'a' ? c - 'a' + 'A' : c) << c;
    for (const char c : std::string_view("gG:/@` \x80\xFF")) EXPECT_GT(HexDigitValue(c), 15u) << int(c);
    EXPECT_EQ(HexText(0), "0");
    EXPECT_EQ(HexText(0xFFFFFFF8), "FFFFFFF8");
}
