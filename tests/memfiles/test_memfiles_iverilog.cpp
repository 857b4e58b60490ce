// The mem file as a Verilog simulator loads it: Icarus Verilog reads it with
// $readmemh into a memory of the ROM's width and depth, and every word is
// compared with the test's own decoding of the input.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "memfile_work.hpp"
#include "romwright/text.hpp"

namespace {

using romwright::test::ShellQuoted;
using romwright::test::TShape;

// A testbench that loads rom.mem and checks each word against its literal.
std::string TestBench(int width, const std::vector<std::uint64_t>& words)
{
    std::ostringstream v;
    v << "module tb;\n"
         "  reg [" << width - 1 << ":0] m [0:" << words.size() - 1 << "];\n"
         "  integer errors;\n"
         "  task check(input integer k, input [" << width - 1 << ":0] want);\n"
         "    if (m[k] !== want) begin\n"
         "      $display(\"word %0d: %h, expected %h\", k, m[k], want);\n"
         "      errors = errors + 1;\n"
         "    end\n"
         "  endtask\n"
         "  initial begin\n"
         "    errors = 0;\n"
         "    $readmemh(\"rom.mem\", m);\n";
    for (std::size_t k = 0; k < words.size(); ++k)
        v << "    check(" << k << ", " << width << "'h" << romwright::HexText(words[k]) << ");\n";
    v << "    $display(\"words checked: %0d, errors: %0d\", " << words.size() << ", errors);\n"
         "    $finish;\n"
         "  end\n"
         "endmodule\n";
    return v.str();
}

class IverilogMem : public romwright::test::TMemfileWork, public ::testing::WithParamInterface<TShape> {};

TEST_P(IverilogMem, ReadmemhLoadsEveryWord)
{
    const TShape& shape = GetParam();
    const std::vector<std::uint64_t> words = romwright::test::ExpectedWords(romwright::test::TestImage(), shape);
    romwright::test::WriteFile(temp / "tb.v", TestBench(shape.Width, words));
    ASSERT_EQ(Run(romwright::test::RomwrightCommand("mem", shape, "rom.mem")), 0) << Log;
    ASSERT_EQ(Run(ShellQuoted(ROMWRIGHT_IVERILOG) + " -g2001 -o tb.vvp tb.v"), 0) << Log;
    ASSERT_EQ(Run(ShellQuoted(ROMWRIGHT_VVP) + " -n tb.vvp"), 0) << Log;
    // A file with too few or too many words draws a warning, not a failure.
    EXPECT_EQ(Log.find("WARNING"), std::string::npos) << Log;
    EXPECT_NE(Log.find("words checked: " + std::to_string(words.size()) + ", errors: 0"), std::string::npos) << Log;
}

class IverilogLanes : public romwright::test::TMemfileWork {};

// Four byte lanes of a 32-bit ROM, each loaded into a memory of its own as a
// byte-enable RAM's lanes are, joined back read every word of the ROM.
TEST_F(IverilogLanes, FourLanesJoinedReadTheFullWidthRom)
{
    for (const bool big : {false, true}) {
        const TShape shape{32, big};
        const std::vector<std::uint64_t> words = romwright::test::ExpectedWords(romwright::test::TestImage(), shape);
        std::ostringstream v;
        v << "module tb;\n"
             "  reg [7:0] l0 [0:" << words.size() - 1 << "], l1 [0:" << words.size() - 1 << "],\n"
             "            l2 [0:" << words.size() - 1 << "], l3 [0:" << words.size() - 1 << "];\n"
             "  reg [31:0] m [0:" << words.size() - 1 << "];\n"
             "  integer k, errors;\n"
             "  initial begin\n"
             "    errors = 0;\n"
             "    $readmemh(\"rom_0.mem\", l0); $readmemh(\"rom_1.mem\", l1);\n"
             "    $readmemh(\"rom_2.mem\", l2); $readmemh(\"rom_3.mem\", l3);\n"
             "    $readmemh(\"whole.mem\", m);\n"
             "    for (k = 0; k < " << words.size() << "; k = k + 1)\n"
             "      if ({l3[k], l2[k], l1[k], l0[k]} !== m[k]) begin\n"
             "        $display(\"word %0d: %h%h%h%h, expected %h\", k, l3[k], l2[k], l1[k], l0[k], m[k]);\n"
             "        errors = errors + 1;\n"
             "      end\n"
             "    $display(\"words checked: %0d, errors: %0d\", k, errors);\n"
             "    $finish;\n"
             "  end\n"
             "endmodule\n";
        romwright::test::WriteFile(temp / "tb.v", v.str());
        // whole.mem is the full-width ROM IverilogMem proves word by word.
        ASSERT_EQ(Run(romwright::test::RomwrightCommand("mem", shape, "whole.mem")), 0) << Log;
        ASSERT_EQ(Run(romwright::test::RomwrightCommand("mem", shape, "rom.mem") + " --lanes 4"), 0) << Log;
        ASSERT_EQ(Run(ShellQuoted(ROMWRIGHT_IVERILOG) + " -g2001 -o tb.vvp tb.v"), 0) << Log;
        ASSERT_EQ(Run(ShellQuoted(ROMWRIGHT_VVP) + " -n tb.vvp"), 0) << Log;
        EXPECT_EQ(Log.find("WARNING"), std::string::npos) << Log;
        EXPECT_NE(Log.find("words checked: " + std::to_string(words.size()) + ", errors: 0"), std::string::npos)
            << Log;
    }
}

INSTANTIATE_TEST_SUITE_P(iverilog, IverilogMem, ::testing::ValuesIn(romwright::test::Shapes),
                         [](const auto& info) { return romwright::test::ShapeName(info.param); });

} // namespace
