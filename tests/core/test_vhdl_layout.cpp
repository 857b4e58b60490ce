#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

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

TEST(VhdlLayout, BranchesKeepTheirOrderAcrossRunsAndDecimalCarries)
{
    // Runs that count through 99 -> 100, 9 -> 10 and 999 -> 1000, and one
    // that goes back below an earlier address: the text is written in the
    // order the branches came, each address as itself.
    std::vector<std::pair<long long, unsigned>> branches;
    TVhdlLines lines;
    lines.Add("head");
    const unsigned char ten[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    lines.AddBranches(95, ten, 10);
    for (int k = 0; k < 10; ++k) branches.emplace_back(95 + k, ten[k]);
    for (const auto& [addr, value] : std::vector<std::pair<long long, unsigned>>{
             {9, 255}, {10, 0}, {11, 99}, {999, 100}, {1000, 7}, {16777215, 42}, {94, 1}})
    {
        lines.AddBranch(addr, value);
        branches.emplace_back(addr, value);
    }
    lines.Add("tail");
    std::string expected = "head\r\n";
    for (const auto& [addr, value] : branches)
        expected += "      when " + std::to_string(addr) + " => MemData <= " + std::to_string(value) + ";\r\n";
    expected += "tail\r\n";
    EXPECT_EQ(lines.Text(), expected);
    EXPECT_EQ(lines.Count(), branches.size() + 2);

    // Through the smallest buffer the text comes out the same.
    std::string pieces;
    char small[64];
    lines.WriteTo([&](std::string_view piece) { pieces += piece; }, small);
    EXPECT_EQ(pieces, expected);
}

TEST(VhdlLayout, OneBranchPerAddress)
{
    TVhdlLines lines;
    lines.ReserveBranches(128);
    lines.AddBranch(5, 1);
    const unsigned char bytes[] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
    lines.AddBranches(60, bytes, 10);

    EXPECT_THROW(lines.AddBranch(5, 1), std::logic_error);
    EXPECT_THROW(lines.AddBranches(3, bytes, 4), std::logic_error);
    EXPECT_EQ(lines.BranchValue(3), -1); // the refused run added nothing
    EXPECT_EQ(lines.Count(), 11u);
    EXPECT_THROW(lines.AddBranch(1 << 24, 0), std::out_of_range);
    EXPECT_THROW(lines.AddBranch(0, 256), std::out_of_range);
    EXPECT_THROW(lines.AddBranch(-1, 0), std::out_of_range);

    EXPECT_EQ(lines.BranchValue(5), 1);
    EXPECT_EQ(lines.BranchValue(69), 0);
    for (long long none : {-1LL, 0LL, 4LL, 70LL, 127LL, 128LL, 1LL << 30}) EXPECT_EQ(lines.BranchValue(none), -1) << none;

    EXPECT_EQ(lines.Values()[64], 5);
    EXPECT_EQ(lines.Values()[70], -1);

    EXPECT_FALSE(lines.AnyBranch(0, 5));
    EXPECT_TRUE(lines.AnyBranch(0, 6));
    EXPECT_FALSE(lines.AnyBranch(6, 54));
    EXPECT_TRUE(lines.AnyBranch(6, 55));
    EXPECT_TRUE(lines.AnyBranch(69, 1000));
    EXPECT_FALSE(lines.AnyBranch(70, 1000));
}
