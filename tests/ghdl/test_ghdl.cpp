// Proves the generated VHDL is a working ROM, with the build-flow options
// against real tools: srec_cat places the images (extended address records
// included) and decodes them back independently of the converter,
// romwright-cli converts them, and GHDL reads every address back in both
// styles and synthesises the synchronous one.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ghdl_bench.hpp"

#include "shell.hpp"
#include "temp_dir.hpp"

namespace fs = std::filesystem;

namespace {

using romwright::test::ReadFile;
using romwright::test::ShellQuoted;

struct TRomCase {
    const char* Name;     // the output file's stem, so the entity's name
    const char* Options;  // romwright-cli options besides the paths
    int AddrBits;         // the memory the options give
    unsigned Place;       // where srec_cat puts the image in the input
    const char* Records;  // srec_cat's Intel output options
    unsigned Base;        // what --base gives, to decode the input back
    int Fill;             // what --fill gives
    std::vector<std::pair<int, int>> Filled; // [from, to) of the image holding data
    bool RepeatRecords;   // every data record twice, as a re-sent image would
    bool Sync() const { return std::string(Options).find("--style sync") != std::string::npos; }
};

const TRomCase Cases[] = {
    {"full128", "--size 128", 7, 0, "", 0, 0, {{0, 128}}, false},
    // Scattered records: gaps read 0, a record crosses a 256-byte page, the
    // last address is used; repeated records must not give duplicate choices.
    {"sparse4k", "--size 4k", 12, 0, "", 0, 0, {{0, 3}, {0x200, 0x210}, {0x7F0, 0x812}, {0xFFE, 0x1000}}, true},
    {"full32k", "--size 32k", 15, 0, "", 0, 0, {{0, 0x8000}}, false},
    {"sync32k", "--style sync --size 32k", 15, 0, "", 0, 0, {{0, 0x8000}}, true},
    // Firmware linked above 64 KiB: extended linear records (04), a base,
    // a fill, and the size taken from the data.
    {"synclinear", "--style sync --extended --base 0x1E000 --fill 0xA5 --size auto", 12, 0x1E000, "", 0x1E000,
     0xA5, {{0, 0x100}, {0x800, 0x900}, {0xFF0, 0x1000}}, false},
    {"caselinear", "--style case --extended --base=122880 --fill=90 --size auto", 12, 0x1E000, "", 0x1E000, 90,
     {{0, 0x100}, {0x800, 0x900}, {0xFF0, 0x1000}}, false},
    // Extended segment records (02).
    {"syncsegment", "--style sync --extended --base 0x2F000 --size 1k", 10, 0x2F000, "--address-length=3",
     0x2F000, 0, {{0, 0x40}, {0x3C0, 0x400}}, false},
    // A 16-bit image linked at 0xE000, no extended records.
    {"casebase", "--base 0xE000 --fill 255 --size 512", 9, 0xE000, "", 0xE000, 255, {{0, 0x10}, {0x100, 0x200}},
     false},
};

void PrintTo(const TRomCase& c, std::ostream* os) { *os << c.Name; }

// Reads every address twice, the second time with the address bits above
// AddrBits all set, which must not change the byte. On the second pass the
// case style's DataOut must float with ReadEnable '0' although the address
// just changed, and show the byte as soon as ReadEnable rises; the
// synchronous ROM must show nothing new before the clock edge, the byte
// after it, and keep it over an edge with ReadEnable '0' and another address.
std::string TestBench(const std::string& entity, int addrBits, bool sync)
{
    std::ostringstream v;
    v << romwright::test::BenchHead <<
         "  constant Size : natural := 2**"
      << addrBits
      << ";\n"
         "  type TBytes is array (0 to Size - 1) of natural range 0 to 255;\n"
         "  signal Clk : std_logic := '0';\n"
         "  signal Addr : std_logic_vector(15 downto 0) := (others => '0');\n"
         "  signal ReadEnable : std_logic := '0';\n"
         "  signal DataOut : std_logic_vector(7 downto 0);\n"
         "begin\n"
         "  dut: entity work."
      << entity << " port map (" << (sync ? "Clk => Clk, " : "")
      << "Addr => Addr, ReadEnable => ReadEnable, DataOut => DataOut);\n"
         "  process\n"
         "    file f : text open read_mode is \"expected.txt\";\n"
         "    variable l : line;\n"
         "    variable b : integer;\n"
         "    variable expected : TBytes;\n"
         "    variable high, reads : natural := 0;\n"
         "    variable before : std_logic_vector(7 downto 0);\n"
         "    procedure Edge is begin\n"
         "      Clk <= '0'; wait for 1 ns; Clk <= '1'; wait for 1 ns;\n"
         "    end procedure;\n"
         "  begin\n"
         "    for a in 0 to Size - 1 loop\n"
         "      assert not endfile(f) report \"expected.txt too short\" severity failure;\n"
         "      readline(f, l); read(l, b); expected(a) := b;\n"
         "    end loop;\n"
         "    assert endfile(f) report \"expected.txt too long\" severity failure;\n"
         "    for pass in 0 to 1 loop\n"
         "      if pass = 1 then high := 2**16 - Size; end if;\n"
         "      for a in 0 to Size - 1 loop\n"
         "        before := DataOut;\n"
         "        Addr <= std_logic_vector(to_unsigned(high + a, 16));\n";
    if (!sync)
        v << "        if pass = 1 then\n"
             "          ReadEnable <= '0';\n"
             "          wait for 1 ns;\n"
             "          assert DataOut = \"ZZZZZZZZ\" report \"Addr 16#\" & to_hstring(Addr)\n"
             "            & \"# with ReadEnable '0': DataOut \" & to_string(DataOut) severity failure;\n"
             "        end if;\n";
    v << "        ReadEnable <= '1';\n"
         "        wait for 1 ns;\n";
    if (sync)
        v << "        assert DataOut = before report \"DataOut changed before the clock edge\" severity failure;\n"
             "        Edge;\n";
    v << "        assert DataOut = std_logic_vector(to_unsigned(expected(a), 8))\n"
         "          report \"Addr 16#\" & to_hstring(Addr) & \"#: DataOut \" & to_string(DataOut)\n"
         "            & \", expected \" & integer'image(expected(a)) severity failure;\n";
    if (sync)
        v << "        if pass = 1 then\n"
             "          ReadEnable <= '0';\n"
             "          Addr <= std_logic_vector(to_unsigned(high + (a + 1) mod Size, 16));\n"
             "          Edge;\n"
             "          assert DataOut = std_logic_vector(to_unsigned(expected(a), 8))\n"
             "            report \"DataOut changed with ReadEnable '0'\" severity failure;\n"
             "        end if;\n";
    v << "        reads := reads + 1;\n"
         "      end loop;\n"
         "    end loop;\n"
         "    report \"reads checked: \" & integer'image(reads);\n"
         "    std.env.finish;\n"
         "  end process;\n"
         "end architecture;\n";
    return v.str();
}

class GhdlWork : public ::testing::Test {
protected:
    // A shell command in Dir; its exit status, its output (stdout and
    // stderr) in Log.
    int Run(const std::string& command) { return romwright::test::RunIn(Dir, command, Log); }

    romwright::test::TTempDir temp{"romwright-ghdl-"};
    fs::path Dir = temp.Path();
    std::string Log;
};

class GhdlRom : public GhdlWork, public ::testing::WithParamInterface<TRomCase> {
protected:
    // image.hex from the case's random image, placed by srec_cat, and
    // expected.txt: the input decoded back by srec_cat, shifted by the base
    // and filled, one byte per line.
    void MakeInput(const TRomCase& c)
    {
        const int size = 1 << c.AddrBits;
        std::mt19937 random(static_cast<unsigned>(size) ^ c.Place);
        std::string bytes(static_cast<std::size_t>(size), '\0');
        for (auto& b : bytes) b = static_cast<char>(random() & 0xFF);
        romwright::test::WriteFile(temp / "image.bin", bytes);

        const std::string srecCat = ShellQuoted(ROMWRIGHT_SREC_CAT);
        std::ostringstream make;
        make << srecCat << " image.bin -binary -crop";
        for (const auto& [from, to] : c.Filled) make << ' ' << from << ' ' << to;
        make << " -offset " << c.Place << " -o image.hex -intel " << c.Records;
        ASSERT_EQ(Run(make.str()), 0) << Log;

        std::ostringstream decode;
        decode << srecCat << " image.hex -intel -offset -" << c.Base << " -fill " << c.Fill << " 0 " << size
               << " -o expected.bin -binary";
        ASSERT_EQ(Run(decode.str()), 0) << Log;
        const std::string expected = ReadFile(temp / "expected.bin");
        ASSERT_EQ(expected.size(), static_cast<std::size_t>(size));
        std::ofstream out(Dir / "expected.txt");
        for (const char b : expected) out << static_cast<int>(static_cast<unsigned char>(b)) << "\n";

        if (c.RepeatRecords) {
            std::istringstream hex(ReadFile(temp / "image.hex"));
            std::string data, line;
            while (std::getline(hex, line))
                if (line.size() > 9 && line.compare(7, 2, "00") == 0) data += line + "\n";
            romwright::test::WriteFile(temp / "image.hex", data + data + ":00000001FF\n");
        }
    }
};

TEST_P(GhdlRom, ReadsBackEveryAddress)
{
    const TRomCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(MakeInput(c));
    if (c.Place >= 0x10000) {
        // The input really holds extended address records.
        const std::string hex = ReadFile(temp / "image.hex");
        ASSERT_NE(hex.find(c.Records[0] ? ":02000002" : ":02000004"), std::string::npos) << hex.substr(0, 200);
    }
    const std::string entity = c.Name;
    romwright::test::WriteFile(temp / "tb.vhd", TestBench(entity, c.AddrBits, c.Sync()));
    ASSERT_EQ(Run(ShellQuoted(ROMWRIGHT_CLI) + " " + c.Options + " image.hex " + entity + ".vhd"), 0) << Log;
    EXPECT_NE(Log.find("memory size is " + std::to_string(1 << c.AddrBits) + " bytes."), std::string::npos) << Log;

    // GHDL's default standard, as build flows analyse the text, and 2002.
    const std::string ghdl = ShellQuoted(ROMWRIGHT_GHDL);
    for (const char* standard : {"93c", "02"}) {
        const std::string work = std::string("work") + standard;
        ASSERT_EQ(Run("mkdir -p " + work + " && " + ghdl + " -a --std=" + standard + " --workdir=" + work + " " +
                      entity + ".vhd"),
                  0)
            << standard << "\n"
            << Log;
    }
    ASSERT_EQ(Run(ghdl + " -a --std=08 " + entity + ".vhd tb.vhd && " + ghdl + " --elab-run --std=08 tb"), 0) << Log;
    EXPECT_EQ(Log.find("assertion"), std::string::npos) << Log;
    EXPECT_NE(Log.find("reads checked: " + std::to_string(2 << c.AddrBits)), std::string::npos) << Log;

    if (c.Sync()) {
        // Synthesis sees a ROM of the memory's depth, not a tree of multiplexers.
        ASSERT_EQ(Run(ghdl + " --synth --std=08 " + entity + " > synth.vhd"), 0) << Log;
        EXPECT_NE(Log.find("found ROM"), std::string::npos) << Log;
        EXPECT_NE(Log.find("width: 8 bits, depth: " + std::to_string(1 << c.AddrBits)), std::string::npos) << Log;
    }
}

INSTANTIATE_TEST_SUITE_P(ghdl, GhdlRom, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The heads are fixed text, at every shape. The case style is the window's
// text, kept as it was: its loop bound "SLV'length - 1" is an expression
// that strict VHDL-93 refuses as a universal integer bound, and GHDL's
// relaxed 93 mode, 2002 and 2008 take the whole unit. The sync style's
// bounds are literals: every standard takes it. Both halves are stated in
// docs/building.md.
TEST_F(GhdlWork, StandardsThatAcceptTheOutput)
{
    struct TCase {
        const char* Options;
        const char* Hex;
        const char* Refused; // the one line strict 93 refuses, null where it takes the unit
    };
    const char* const both = ":0200000041BEFF\n:017FFF00126F\n:00000001FF\n";
    const char* const lone = ":0100000041BE\n:00000001FF\n";
    const char* const loop = "for i in 0 to SLV'length - 1 loop";
    const TCase cases[] = {
        {"--size 32k", both, loop},
        {"--width 64 --endian big --size 48k", both, loop},
        {"--width 16 --size 2", lone, loop},
        {"--style sync --size 32k", both, nullptr},
        {"--style sync --width 32 --size 48k", both, nullptr},
        {"--style sync --width 64 --size 8", lone, nullptr},
    };
    const std::string ghdl = ShellQuoted(ROMWRIGHT_GHDL);
    for (const TCase& c : cases) {
        std::ofstream(Dir / "image.hex") << c.Hex;
        fs::remove(Dir / "rom_std.vhd");
        ASSERT_EQ(Run(ShellQuoted(ROMWRIGHT_CLI) + " " + c.Options + " image.hex rom_std.vhd"), 0) << Log;
        for (const char* standard : {"93", "93c", "02", "08"}) {
            if (c.Refused && standard == std::string("93")) continue;
            EXPECT_EQ(Run("rm -f *.cf && " + ghdl + " -a --std=" + standard + " rom_std.vhd && " + ghdl +
                          " -e --std=" + standard + " rom_std"),
                      0)
                << c.Options << ", " << standard << "\n"
                << Log;
        }
        if (!c.Refused) continue;
        EXPECT_NE(Run("rm -f *.cf && " + ghdl + " -a --std=93 rom_std.vhd"), 0) << c.Options;
        EXPECT_NE(Log.find(c.Refused), std::string::npos) << c.Options << "\n" << Log;
        EXPECT_EQ(Log.find("rom_std.vhd:", Log.find("rom_std.vhd:") + 1), std::string::npos)
            << c.Options << ": strict 93 refuses more than the head's bound:\n"
            << Log;
    }
}

} // namespace
