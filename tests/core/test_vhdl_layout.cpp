#include <gtest/gtest.h>

#include <string>

#include "romwright/vhdl_layout.hpp"
#include "temp_dir.hpp"

using namespace romwright;

TEST(VhdlLayout, HeadAndTailAreTheReferenceTextByteForByte)
{
    // The reference holds entity "rom", 7 address bits and no branches.
    TVhdlLines lines;
    AppendHead(lines, "rom", 7);
    AppendTail(lines, "rom");
    EXPECT_EQ(lines.Text(), test::ReadFile(ROMWRIGHT_TEST_DATA "/empty_rom.vhd"));
    EXPECT_EQ(lines.Count(), 60u);
}

TEST(VhdlLayout, InsertionPoints)
{
    TVhdlLines lines;
    AppendHead(lines, "Boot_Rom2", 15);
    EXPECT_EQ(lines.Count(), 49u);
    lines.AddBranch(32767, 255);
    lines.AddBranch(0, 0);
    AppendTail(lines, "Boot_Rom2");
    EXPECT_EQ(lines.Count(), 62u);
    const std::string& text = lines.Text();
    for (const char* expected : {"\r\nentity Boot_Rom2 is\r\n", "\r\nend Boot_Rom2;\r\n",
                                 "\r\narchitecture Boot_Rom2_0 of Boot_Rom2 is\r\n",
                                 "\r\n    constant AddrSize : natural := 15;\r\n",
                                 "    case Index is\r\n      when 32767 => MemData <= 255;\r\n"
                                 "      when 0 => MemData <= 0;\r\n      when others => MemData <= 0;\r\n",
                                 "\r\nend Boot_Rom2_0;\r\n"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    EXPECT_EQ(text.substr(text.size() - 20), "\r\nend Boot_Rom2_0;\r\n");
}

TEST(VhdlLayout, EntityNames)
{
    for (const char* valid : {"rom", "ROM", "a", "Rom_1", "x_y_z9", "rom_vhd", "integer", "Addr"})
        EXPECT_TRUE(IsValidEntityName(valid)) << valid;
    for (const char* invalid :
         {"", "1rom", "_rom", "rom_", "ro__m", "rom-1", "rom.vhd", "rom 1", "r\xC3\xB6m", "entity", "ENTITY",
          "Begin", "protected", "context", "view", "private", "vunit", "assume_guarantee", "std_logic",
          "Std_Logic_Vector", "NATURAL", "ieee", "work", "std"})
        EXPECT_FALSE(IsValidEntityName(invalid)) << invalid;
}
