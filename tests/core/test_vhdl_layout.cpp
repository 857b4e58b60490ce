#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "romwright/rom_image.hpp"
#include "romwright/vhdl_layout.hpp"
#include "temp_dir.hpp"

using namespace romwright;

namespace {

std::string Branch(long long addr, unsigned value)
{
    return "      when " + std::to_string(addr) + " => MemData <= " + std::to_string(value) + ";\r\n";
}

} // namespace

TEST(VhdlLayout, HeadAndTailAreTheReferenceTextByteForByte)
{
    // The reference holds entity "rom", 7 address bits and no branches: an
    // empty image adds no line.
    const TRomImage empty(128);
    TVhdlLines lines;
    AppendHead(lines, "rom", 7);
    lines.AddBranches(empty);
    AppendTail(lines, "rom");
    const std::string text = lines.Text();
    EXPECT_EQ(text, test::ReadFile(ROMWRIGHT_TEST_DATA "/empty_rom.vhd"));
    std::size_t lineEnds = 0;
    for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += 2) ++lineEnds;
    EXPECT_EQ(lineEnds, 60u);
}

TEST(VhdlLayout, InsertionPoints)
{
    TRomImage image(32768);
    const unsigned char bytes[] = {255, 0};
    image.Put(32767, bytes, 1);
    image.Put(0, bytes + 1, 1);
    TVhdlLines lines;
    AppendHead(lines, "Boot_Rom2", 15);
    lines.AddBranches(image);
    AppendTail(lines, "Boot_Rom2");
    const std::string text = lines.Text();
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

TEST(VhdlLayout, BranchesKeepTheirOrderAndDecimalCarriesThroughAnyBuffer)
{
    // Runs that count through 9 -> 10, 99 -> 100, 999 -> 1000 and
    // 9999 -> 10000, one that goes back below an earlier address, the highest
    // address of a 2^24 memory: the text has them in the order they came.
    std::vector<std::pair<long long, unsigned>> branches;
    TRomImage image(1 << 24);
    const auto put = [&](long long first, std::size_t count) {
        std::vector<unsigned char> bytes(count);
        for (std::size_t k = 0; k < count; ++k) {
            bytes[k] = static_cast<unsigned char>((first + static_cast<long long>(k)) * 13 % 256);
            branches.emplace_back(first + static_cast<long long>(k), bytes[k]);
        }
        image.Put(first, bytes.data(), count);
    };
    put(95, 10);
    put(5, 10);
    put(990, 20);
    put(9990, 3000);
    put(94, 1);
    put((1 << 24) - 1, 1);
    TVhdlLines lines;
    lines.AddLines("head\r\n");
    lines.AddBranches(image);
    lines.AddLines("tail\r\n");
    lines.AddLines("end\r\n");
    std::string expected = "head\r\n";
    for (const auto& [addr, value] : branches) expected += Branch(addr, value);
    expected += "tail\r\nend\r\n";
    EXPECT_EQ(lines.Text(), expected);

    // Every piece but the last fills the buffer, whatever its size.
    for (std::size_t size : {64u, 65u, 100u, 4096u}) {
        std::vector<char> buffer(size);
        std::string pieces;
        bool shortPiece = false;
        lines.WriteTo(
            [&](std::string_view piece) {
                EXPECT_FALSE(shortPiece) << "a short piece before the last, buffer " << size;
                shortPiece = piece.size() < size;
                pieces += piece;
            },
            buffer);
        EXPECT_EQ(pieces, expected) << "buffer " << size;
    }
}
