// The Verilog romwright-cli writes, read by the tools a design goes through:
// Icarus Verilog reads every address back in a simulation (the sync style's
// memory file moved, the instance naming it) and compares it with the test's
// own decode of the HEX bytes, Verilator lints it with every
// warning, Yosys maps the sync style to iCE40 block RAM.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "hex_record.hpp"
#include "shell.hpp"
#include "temp_dir.hpp"

namespace {

using romwright::test::ReadFile;
using romwright::test::ShellQuoted;
using romwright::test::WriteFile;

struct TShape {
    const char* Name;  // the module's name and the output file's stem
    int WordBits;
    bool BigEndian;
    std::uint32_t Bytes; // --size
    unsigned Fill;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> Filled; // [from, to) of bytes holding data
    const char* Output = nullptr; // another output file, the module then named with --entity
};

// Small images where the case is about a word's shape, partial words at the
// ends of the data; big ones only for the depths.
const TShape Shapes[] = {
    {"w8", 8, false, 256, 0xA5, {{0, 3}, {0x40, 0x80}, {0xFF, 0x100}}},
    {"w16le", 16, false, 512, 0x3C, {{1, 0x11}, {0x100, 0x180}, {0x1FF, 0x200}}},
    {"w16be", 16, true, 512, 0x3C, {{1, 0x11}, {0x100, 0x180}, {0x1FF, 0x200}}},
    {"w32le", 32, false, 1024, 0x81, {{2, 0x43}, {0x3FD, 0x400}}},
    {"w32be", 32, true, 1024, 0x81, {{2, 0x43}, {0x3FD, 0x400}}},
    {"w64le", 64, false, 2048, 0x5A, {{3, 0x205}, {0x7F9, 0x800}}},
    {"w64be", 64, true, 2048, 0x5A, {{3, 0x205}, {0x7F9, 0x800}}},
    // 10 words: addresses 10 to 15 read the fill.
    {"w32depth10", 32, true, 40, 0xC3, {{0, 6}, {0x21, 0x28}}},
    // One word: no address bit at all.
    {"w64one", 64, false, 8, 0x11, {{2, 5}}},
    // 48 KiB: 16 address bits, the last quarter of them past the depth.
    {"w8depth48k", 8, false, 48 * 1024, 0xFF, {{0, 0x80}, {0x7FF0, 0x8010}, {0xBF80, 0xC000}}},
    // 65,537 words: a 17-bit Addr, data in the word past 65,536 words.
    {"w16words65537", 16, true, 2 * 65537, 0x00, {{0, 0x40}, {0xFFF0, 0x10010}, {0x1FFF0, 0x20002}}},
    // A file name that only a Verilog string with escapes can hold.
    {"quoted", 8, false, 128, 0x77, {{5, 9}}, "my \"rom\".v"},
};

void PrintTo(const TShape& shape, std::ostream* os) { *os << shape.Name; }

int AddrSize(const TShape& shape)
{
    const std::uint64_t words = shape.Bytes / static_cast<std::uint32_t>(shape.WordBits / 8);
    int bits = 0;
    while ((std::uint64_t{1} << bits) < words) ++bits;
    return bits;
}

std::string Hex(std::uint64_t value, int digits)
{
    std::string text(static_cast<std::size_t>(digits), '0');
    for (int d = digits - 1; d >= 0; --d, value >>= 4) text[static_cast<std::size_t>(d)] = "0123456789ABCDEF"[value & 0xF];
    return text;
}

class VerilogTools : public testing::Test {
protected:
    // A shell command in the test's folder: its exit status, its output in Log.
    int Run(const std::string& command)
    {
        const std::string log = dir / "command.log";
        const int status = std::system(
            ("cd " + ShellQuoted(dir.Path().string()) + " && { " + command + " ; } >" + ShellQuoted(log) + " 2>&1")
                .c_str());
        Log = ReadFile(log);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // image.hex: random bytes at the shape's ranges, 16 to a record, with
    // extended linear address records above 64 KiB. Returns every word the
    // Addr bits choose, decoded from those bytes: the fill byte where none
    // is given, the fill word past the depth.
    std::vector<std::uint64_t> MakeInput(const TShape& shape)
    {
        std::mt19937 random(shape.Bytes ^ static_cast<unsigned>(shape.WordBits));
        std::vector<int> bytes(shape.Bytes, -1);
        std::string hex;
        std::uint32_t upper = 0;
        for (const auto& [from, to] : shape.Filled)
            for (std::uint32_t at = from; at < to;) {
                const std::uint32_t end = std::min({to, at + 16, (at | 0xFFFF) + 1});
                std::vector<unsigned char> record;
                for (std::uint32_t a = at; a < end; ++a) {
                    bytes[a] = static_cast<int>(random() & 0xFF);
                    record.push_back(static_cast<unsigned char>(bytes[a]));
                }
                if (at >> 16 != upper) {
                    upper = at >> 16;
                    const unsigned char high[] = {static_cast<unsigned char>(upper >> 8),
                                                  static_cast<unsigned char>(upper)};
                    hex += romwright::test::HexRecord(0, high, 4) + "\n";
                }
                hex += romwright::test::HexRecord(static_cast<int>(at & 0xFFFF), record) + "\n";
                at = end;
            }
        WriteFile(dir / "image.hex", hex + ":00000001FF\n");

        const int wordBytes = shape.WordBits / 8;
        std::vector<std::uint64_t> words(std::size_t{1} << AddrSize(shape));
        for (std::size_t k = 0; k < words.size(); ++k)
            for (int b = 0; b < wordBytes; ++b) {
                const std::size_t at = k * static_cast<std::size_t>(wordBytes) + static_cast<std::size_t>(b);
                const auto byte = static_cast<std::uint64_t>(at < bytes.size() && bytes[at] >= 0 ? bytes[at] : shape.Fill);
                words[k] |= byte << (8 * (shape.BigEndian ? wordBytes - 1 - b : b));
            }
        return words;
    }

    // romwright-cli on image.hex; the output file's name.
    std::string Convert(const TShape& shape, const std::string& style)
    {
        const std::string output = shape.Output ? shape.Output : std::string(shape.Name) + ".v";
        std::string command = ShellQuoted(ROMWRIGHT_CLI) + " --format verilog --style " + style + " --extended" +
                              " --width " + std::to_string(shape.WordBits) + " --endian " +
                              (shape.BigEndian ? "big" : "little") + " --size " + std::to_string(shape.Bytes) +
                              " --fill " + std::to_string(shape.Fill);
        if (shape.Output) command += std::string(" --entity ") + shape.Name;
        EXPECT_EQ(Run(command + " image.hex " + ShellQuoted(output)), 0) << Log;
        return output;
    }

    romwright::test::TTempDir dir{"romwright-verilog-"};
    std::string Log;
};

class Icarus : public VerilogTools, public testing::WithParamInterface<std::tuple<TShape, const char*>> {};

// Reads every address the Addr bits choose, then again with the port's bits
// above them all set (where there are any), which must change nothing. The
// case style floats DataOut while ReadEnable is 0; the sync style shows
// nothing new before the clock edge, the word after it, and keeps it over
// an edge with ReadEnable 0 and another address.
std::string TestBench(const TShape& shape, bool sync, int addrSize)
{
    const int portBits = addrSize > 16 ? addrSize : 16;
    const int w = shape.WordBits;
    const std::uint64_t high = ((std::uint64_t{1} << portBits) - 1) & ~((std::uint64_t{1} << addrSize) - 1);
    std::ostringstream v;
    v << "module tb;\n"
         "    reg Clk = 1'b0;\n"
         "    reg [" << portBits - 1 << ":0] Addr = 0;\n"
         "    reg ReadEnable = 1'b0;\n"
         "    wire [" << w - 1 << ":0] DataOut;\n"
         "    reg [" << w - 1 << ":0] expected [0:" << (1u << addrSize) - 1 << "];\n"
         "    reg [" << w - 1 << ":0] before;\n"
         "    integer a, pass, reads, errors;\n"
         "\n"
         "    " << shape.Name << (sync ? " #(.INIT_FILE(\"data/twin.mem\"))" : "") << " dut (" << (sync ? ".Clk(Clk), " : "")
      << ".Addr(Addr), .ReadEnable(ReadEnable), .DataOut(DataOut));\n"
         "\n"
         "    task fail(input [8*40-1:0] what);\n"
         "        begin\n"
         "            errors = errors + 1;\n"
         "            if (errors <= 10) $display(\"Addr %h: %0s: DataOut %h, expected %h\", Addr, what, DataOut, expected[a]);\n"
         "        end\n"
         "    endtask\n"
         "\n"
         "    initial begin\n"
         "        $readmemh(\"expected.hex\", expected);\n"
         "        reads = 0;\n"
         "        errors = 0;\n"
         "        for (pass = 0; pass < " << (high != 0 ? 2 : 1) << "; pass = pass + 1)\n"
         "            for (a = 0; a < " << (1u << addrSize) << "; a = a + 1) begin\n"
         "                before = DataOut;\n"
         "                Addr = pass == 0 ? a : " << portBits << "'h" << Hex(high, (portBits + 3) / 4) << " | a;\n"
         "                ReadEnable = 1'b1;\n"
         "                #1;\n";
    if (sync)
        v << "                if (DataOut !== before) fail(\"changed before the clock edge\");\n"
             "                Clk = 1'b1; #1; Clk = 1'b0; #1;\n";
    v << "                if (DataOut !== expected[a]) fail(\"read\");\n";
    if (sync)
        v << "                ReadEnable = 1'b0;\n"
             "                Addr = Addr + 1;\n"
             "                Clk = 1'b1; #1; Clk = 1'b0; #1;\n"
             "                if (DataOut !== expected[a]) fail(\"changed with ReadEnable 0\");\n";
    else
        v << "                ReadEnable = 1'b0;\n"
             "                #1;\n"
             "                if (DataOut !== {" << w << "{1'bz}}) fail(\"not floating with ReadEnable 0\");\n";
    v << "                reads = reads + 1;\n"
         "            end\n"
         "        $display(\"reads checked: %0d, errors: %0d\", reads, errors);\n"
         "        $finish;\n"
         "    end\n"
         "endmodule\n";
    return v.str();
}

TEST_P(Icarus, ReadsBackEveryAddress)
{
#if !defined(ROMWRIGHT_IVERILOG) || !defined(ROMWRIGHT_VVP)
    GTEST_SKIP() << "iverilog not found";
#else
    const auto& [shape, style] = GetParam();
    const bool sync = std::string(style) == "sync";
    const std::vector<std::uint64_t> words = MakeInput(shape);
    std::string expected;
    for (const std::uint64_t word : words) expected += Hex(word, shape.WordBits / 4) + "\n";
    WriteFile(dir / "expected.hex", expected);
    const int addrSize = AddrSize(shape);
    WriteFile(dir / "tb.v", TestBench(shape, sync, addrSize));
    const std::string output = Convert(shape, style);
    // The instance points the module at its memory file, moved elsewhere.
    if (sync) {
        ASSERT_EQ(Run("mkdir data && mv " + ShellQuoted(output.substr(0, output.rfind('.')) + ".mem") + " data/twin.mem"),
                  0)
            << Log;
    }
    // vvp cannot take a source file name with a quote in it.
    ASSERT_EQ(Run("cp " + ShellQuoted(output) + " dut.v && " + ShellQuoted(ROMWRIGHT_IVERILOG) +
                  " -g2001 -Wall -o sim tb.v dut.v"),
              0)
        << Log;
    ASSERT_EQ(Run(ShellQuoted(ROMWRIGHT_VVP) + " -n sim"), 0) << Log;
    const std::size_t reads = words.size() * (addrSize < 16 ? 2 : 1);
    EXPECT_NE(Log.find("reads checked: " + std::to_string(reads) + ", errors: 0\n"), std::string::npos) << Log;
    EXPECT_EQ(Log.find("arning"), std::string::npos) << Log;
#endif
}

INSTANTIATE_TEST_SUITE_P(verilog, Icarus, testing::Combine(testing::ValuesIn(Shapes), testing::Values("case", "sync")),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).Name) + "_" + std::get<1>(info.param);
                         });

class Verilator : public VerilogTools, public testing::WithParamInterface<std::tuple<TShape, const char*>> {};

TEST_P(Verilator, LintsWithoutAWarning)
{
#if !defined(ROMWRIGHT_VERILATOR)
    GTEST_SKIP() << "verilator not found";
#else
    const auto& [shape, style] = GetParam();
    MakeInput(shape);
    const std::string output = Convert(shape, style);
    EXPECT_EQ(Run(ShellQuoted(ROMWRIGHT_VERILATOR) + " --lint-only -Wall " + ShellQuoted(output)), 0) << Log;
    EXPECT_EQ(Log, "");
#endif
}

// Every form the text takes: unused address bits or none, a depth of every
// address or fewer, a single word.
INSTANTIATE_TEST_SUITE_P(verilog, Verilator,
                         testing::Combine(testing::Values(Shapes[0], Shapes[6], Shapes[7], Shapes[8], Shapes[10]),
                                          testing::Values("case", "sync")),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).Name) + "_" + std::get<1>(info.param);
                         });

struct TBlockRam {
    TShape Shape;
    int Blocks; // SB_RAM40_4K cells: 4 kbit each
};

class Yosys : public VerilogTools, public testing::WithParamInterface<TBlockRam> {};

void PrintTo(const TBlockRam& ram, std::ostream* os) { *os << ram.Shape.Name; }

TEST_P(Yosys, MapsTheSyncStyleToBlockRam)
{
#if !defined(ROMWRIGHT_YOSYS)
    GTEST_SKIP() << "yosys not found";
#else
    const TShape& shape = GetParam().Shape;
    MakeInput(shape);
    const std::string output = Convert(shape, "sync");
    ASSERT_EQ(Run(ShellQuoted(ROMWRIGHT_YOSYS) + " -p " +
                  ShellQuoted("read_verilog " + output + "; synth_ice40 -top " + shape.Name)),
              0)
        << Log;
    const std::string stat = Log.substr(Log.rfind("Printing statistics"));
    std::smatch match;
    ASSERT_TRUE(std::regex_search(stat, match, std::regex("SB_RAM40_4K +([0-9]+)"))) << stat;
    EXPECT_EQ(std::stoi(match[1]), GetParam().Blocks) << stat;
    EXPECT_NE(stat.find("Number of memories:               0"), std::string::npos) << stat;
#endif
}

// 4 KiB of bytes fill 8 blocks; 5 KiB of 16-bit words (2,560: not a power
// of two) fill 10, the addresses past them logic beside.
INSTANTIATE_TEST_SUITE_P(verilog, Yosys,
                         testing::Values(TBlockRam{{"bytes4k", 8, false, 4096, 0, {{0, 4096}}}, 8},
                                         TBlockRam{{"words5k", 16, true, 5120, 0xFF, {{0, 0x1000}}}, 10}),
                         [](const auto& info) { return std::string(info.param.Shape.Name); });

} // namespace
