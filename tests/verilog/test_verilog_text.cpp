// The Verilog writers' text: module names, the whole form of both styles for
// one small ROM, and sizes that agree with what is written. Whether tools
// read it as a working ROM is test_verilog_tools' part.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rom_test.hpp"

using namespace romwright;
using test::TTestImage;
using test::WriterText;

namespace {

TWriterSetup Shape(std::string_view name, int addrSize, std::uint64_t depth, int wordBytes, bool bigEndian,
                   unsigned fill, std::string_view twin = "rom.mem")
{
    TWriterSetup setup{name, addrSize, fill};
    setup.Depth = depth;
    setup.WordBytes = wordBytes;
    setup.BigEndian = bigEndian;
    setup.TwinName = twin;
    return setup;
}

} // namespace

TEST(VerilogNames, ModuleNamesAreVerilogIdentifiersThatNothingElseTakes)
{
    const TNamingRule& caseRule = *FindWriter("verilog", "case")->Naming;
    const TNamingRule& syncRule = *FindWriter("verilog", "sync")->Naming;
    const auto acceptsCase = [&](std::string_view name) { return caseRule.Accepts(name); };
    const auto acceptsSync = [&](std::string_view name) { return syncRule.Accepts(name); };
    // Verilog is case-sensitive: "addr" and "MODULE" clash with nothing; VHDL's words are free.
    for (const char* valid : {"rom", "_rom", "rom_", "r__m", "Rom$1", "a", "addr", "MODULE", "entity", "std_logic",
                              "Mem", "clk", "word"}) {
        EXPECT_TRUE(acceptsCase(valid)) << valid;
        EXPECT_TRUE(acceptsSync(valid)) << valid;
    }
    for (const char* invalid :
         {"", "1rom", "$rom", "rom-1", "rom.v", "a.b", "rom 1", "\\rom", "r\xC3\xB6m", "module", "endmodule", "reg",
          "wire", "uwire", "always_ff", "logic", "accept_on", "sync_reject_on", "nettype", "interconnect",
          "pulsestyle_onevent", "Addr", "ReadEnable", "DataOut"}) {
        EXPECT_FALSE(acceptsCase(invalid)) << invalid;
        EXPECT_FALSE(acceptsSync(invalid)) << invalid;
    }
    // What one style declares is free in the other.
    EXPECT_FALSE(acceptsCase("MemData"));
    EXPECT_TRUE(acceptsSync("MemData"));
    for (const char* syncOnly : {"Clk", "mem", "Word", "Stored"}) {
        EXPECT_TRUE(acceptsCase(syncOnly)) << syncOnly;
        EXPECT_FALSE(acceptsSync(syncOnly)) << syncOnly;
    }
}

TEST(VerilogNames, ModuleNameIsTheFileNameLessItsLastExtension)
{
    for (const char* style : {"case", "sync"}) {
        const auto nameFromPath = FindWriter("verilog", style)->Naming->FromPath;
        EXPECT_EQ(nameFromPath("rom.v"), "rom");
        EXPECT_EQ(nameFromPath("build/boot_rom.v"), "boot_rom");
        EXPECT_EQ(nameFromPath("a.b.v"), "a.b");
        EXPECT_EQ(nameFromPath("dir.d/rom"), "rom");
        EXPECT_EQ(nameFromPath("rom.sv"), "rom");
    }
}

// One small ROM in both styles, byte for byte: 6 big-endian 16-bit words
// (not a power of two), a word with one byte of data, the rest fill.
TEST(VerilogText, BothStylesWholeText)
{
    TTestImage image(12);
    const unsigned char first[] = {0x12, 0x34}, lone[] = {0x56};
    image->Put(5, lone, 1);
    image->Put(0, first, 2);
    const TWriterSetup setup = Shape("rom", 3, 6, 2, true, 0xEE);
    const std::string head = "    // The bits from 3 up choose no word; the port keeps the VHDL entity's width.\n"
                             "    // verilator lint_off UNUSED\n"
                             "    input wire [15:0] Addr,\n"
                             "    // verilator lint_on UNUSED\n"
                             "    input wire ReadEnable,\n";
    EXPECT_EQ(WriterText("verilog", "case", image, setup),
              "module rom (\n" + head +
                  "    output wire [15:0] DataOut\n"
                  ");\n"
                  "\n"
                  "    reg [15:0] MemData;\n"
                  "\n"
                  "    always @(*) begin\n"
                  "        case (Addr[2:0])\n"
                  "        3'h0: MemData = 16'h1234;\n"
                  "        3'h2: MemData = 16'hEE56;\n"
                  "        default: MemData = 16'hEEEE;\n"
                  "        endcase\n"
                  "    end\n"
                  "\n"
                  "    assign DataOut = ReadEnable ? MemData : {16{1'bz}};\n"
                  "\n"
                  "endmodule\n");
    EXPECT_EQ(WriterText("verilog", "sync", image, setup),
              "module rom #(\n"
              "    parameter INIT_FILE = \"rom.mem\"\n"
              ") (\n"
              "    input wire Clk,\n" +
                  head +
                  "    output wire [15:0] DataOut\n"
                  ");\n"
                  "\n"
                  "    reg [15:0] mem [0:5];\n"
                  "    reg [15:0] Word;\n"
                  "    reg Stored;\n"
                  "\n"
                  "    // A relative name is read from the folder the simulator or synthesis\n"
                  "    // tool runs in.\n"
                  "    initial $readmemh(INIT_FILE, mem);\n"
                  "\n"
                  "    // The memory file holds 6 words; the addresses past them read the fill.\n"
                  "    always @(posedge Clk)\n"
                  "        if (ReadEnable) begin\n"
                  "            Word <= mem[Addr[2:0]];\n"
                  "            Stored <= Addr[2:0] < 3'h6;\n"
                  "        end\n"
                  "\n"
                  "    assign DataOut = Stored ? Word : 16'hEEEE;\n"
                  "\n"
                  "endmodule\n");
}

// Shapes whose text differs in form: a single word (no address bits), an
// address wider than the port's 16 bits, a depth of every address.
TEST(VerilogText, ShapesAtTheEdges)
{
    TTestImage image(1 << 17);
    const unsigned char bytes[] = {1, 2, 3, 4, 5, 6, 7, 8};
    image->Put(0, bytes, 8);
    image->Put((1 << 17) - 1, bytes, 1);

    const std::string one = WriterText("verilog", "case", image, Shape("one", 0, 1, 8, false, 0));
    EXPECT_NE(one.find("    wire [63:0] MemData = 64'h0807060504030201;\n"), std::string::npos) << one;
    EXPECT_EQ(one.find("case"), std::string::npos) << one;
    const std::string oneSync = WriterText("verilog", "sync", image, Shape("one", 0, 1, 8, false, 0));
    EXPECT_NE(oneSync.find("reg [63:0] mem [0:0];\n"), std::string::npos) << oneSync;
    EXPECT_NE(oneSync.find("DataOut <= mem[0];\n"), std::string::npos) << oneSync;

    // 2^17 bytes: every address bit is a port bit, none is unused.
    const std::string wide = WriterText("verilog", "case", image, Shape("wide", 17, 1 << 17, 1, false, 0));
    EXPECT_NE(wide.find("    input wire [16:0] Addr,\n    input wire ReadEnable,\n"), std::string::npos) << wide;
    EXPECT_EQ(wide.find("lint_off"), std::string::npos);
    EXPECT_NE(wide.find("        case (Addr[16:0])\n        17'h00000: MemData = 8'h01;\n"), std::string::npos);
    EXPECT_NE(wide.find("        17'h1FFFF: MemData = 8'h01;\n        default:"), std::string::npos);
    const std::string wideSync = WriterText("verilog", "sync", image, Shape("wide", 17, 1 << 17, 1, false, 0));
    EXPECT_NE(wideSync.find("    output reg [7:0] DataOut\n"), std::string::npos) << wideSync;
    EXPECT_NE(wideSync.find("        if (ReadEnable) DataOut <= mem[Addr[16:0]];\n"), std::string::npos);
    EXPECT_EQ(wideSync.find("Stored"), std::string::npos);
    for (const std::string* text : {&one, &oneSync, &wide, &wideSync}) EXPECT_EQ(text->find('\r'), std::string::npos);
}

// Any file name survives as a Verilog string.
TEST(VerilogText, MemoryFileNameIsEscaped)
{
    const TTestImage image(16);
    const std::string text =
        WriterText("verilog", "sync", image, Shape("rom", 4, 16, 1, false, 0, "a \"b\"\\c\t\xC3\xB6.mem"));
    EXPECT_NE(text.find("    parameter INIT_FILE = \"a \\\"b\\\"\\\\c\\011\\303\\266.mem\"\n"), std::string::npos)
        << text;
}

// Pieces of any buffer size, for every width and order over a sparse image.
TEST(VerilogText, PiecesFillTheBuffer)
{
    TTestImage image(1 << 12);
    std::vector<unsigned char> bytes(600);
    for (std::size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<unsigned char>(k * 7);
    image->Put(3, bytes.data(), 500);
    image->Put(4000, bytes.data() + 500, 96);
    image->Put(0, bytes.data(), 1);
    for (const char* style : {"case", "sync"})
        for (const int wordBytes : {1, 2, 4, 8})
            for (const bool big : {false, true})
                for (const std::uint64_t depth : {std::uint64_t{4096}, std::uint64_t{4000}}) {
                    const std::uint64_t words = depth / static_cast<std::uint64_t>(wordBytes);
                    int addrSize = 0;
                    while ((std::uint64_t{1} << addrSize) < words) ++addrSize;
                    const TWriterSetup setup = Shape("rom", addrSize, words, wordBytes, big, 0x99);
                    const std::string text = WriterText("verilog", style, image, setup);
                    const auto writer = FindWriter("verilog", style)->Make(image, setup);
                    for (const std::size_t size : {1u, 64u, 97u}) {
                        const romwright::test::TPiecesText pieces = romwright::test::PiecesText(*writer, size);
                        EXPECT_EQ(pieces.Problem, "") << style << wordBytes << big << depth << " buffer " << size;
                        EXPECT_EQ(pieces.Text, text) << style << wordBytes << big << depth << " buffer " << size;
                    }
                }
}

// A reader that has seen enough stops the case writer at the next piece.
TEST(VerilogText, CaseWriterStopsWhenTheReaderHasEnough)
{
    TTestImage image(32768);
    std::vector<unsigned char> bytes(32768, 200);
    image->Put(0, bytes.data(), bytes.size());
    char buffer[4096];
    int pieces = 0;
    bool enough = false;
    const TWriteChunk count = [&](std::string_view) { enough = ++pieces == 2; };
    FindWriter("verilog", "case")->Make(image, {"rom", 15, 0})->Write(count, buffer, &enough);
    EXPECT_EQ(pieces, 2);
}
