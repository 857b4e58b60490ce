// The build-flow options against real tools: srec_cat places and decodes
// the images (extended address records included) independently of the
// converter, GHDL simulates both styles on every address and synthesises
// the synchronous one.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ghdl_bench.hpp"

namespace fs = std::filesystem;

namespace {

struct TFlowCase {
    const char* Name;     // the output file's stem, so the entity's name
    bool Sync;
    const char* Options;  // romwright-cli options besides the paths
    int AddrBits;         // the memory the options give
    unsigned Place;       // where srec_cat puts the image in the input
    const char* Records;  // srec_cat's Intel output options
    unsigned Base;        // what --base gives, to decode the input back
    int Fill;             // what --fill gives
    std::vector<std::pair<int, int>> Filled; // [from, to) of the image holding data
};

const TFlowCase Cases[] = {
    {"sync32k", true, "--style sync --size 32k", 15, 0, "", 0, 0, {{0, 0x8000}}},
    // Firmware linked above 64 KiB: extended linear records (04), a base,
    // a fill, and the size taken from the data.
    {"synclinear", true, "--style sync --extended --base 0x1E000 --fill 0xA5 --size auto", 12, 0x1E000, "", 0x1E000,
     0xA5, {{0, 0x100}, {0x800, 0x900}, {0xFF0, 0x1000}}},
    {"caselinear", false, "--style case --extended --base=122880 --fill=90 --size auto", 12, 0x1E000, "", 0x1E000,
     90, {{0, 0x100}, {0x800, 0x900}, {0xFF0, 0x1000}}},
    // Extended segment records (02).
    {"syncsegment", true, "--style sync --extended --base 0x2F000 --size 1k", 10, 0x2F000, "--address-length=3",
     0x2F000, 0, {{0, 0x40}, {0x3C0, 0x400}}},
    // A 16-bit image linked at 0xE000, no extended records.
    {"casebase", false, "--base 0xE000 --fill 255 --size 512", 9, 0xE000, "", 0xE000, 255,
     {{0, 0x10}, {0x100, 0x200}}},
};

void PrintTo(const TFlowCase& c, std::ostream* os) { *os << c.Name; }

std::string Quote(const fs::path& p)
{
    std::string out = "'";
    for (char c : p.string()) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string ReadAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads every address twice, the second time with the address bits above
// AddrBits all set. The synchronous ROM must show nothing new before the
// clock edge, the byte after it, and keep it over an edge with ReadEnable
// '0' and another address.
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
      << entity << " port map ("
      << (sync ? "Clk => Clk, " : "")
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
         "        Addr <= std_logic_vector(to_unsigned(high + a, 16));\n"
         "        ReadEnable <= '1';\n"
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

class GhdlFlow : public ::testing::TestWithParam<TFlowCase> {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "romwright-ghdl-flow-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        Dir = pattern;
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(Dir, ec);
    }

    // A shell command in Dir; its exit status, its output in Log.
    int Run(const std::string& command) { return romwright::test::RunIn(Dir, command, Log); }

    // image.hex from the case's random image, placed by srec_cat, and
    // expected.txt: the input decoded back by srec_cat, shifted by the base
    // and filled, one byte per line.
    void MakeInput(const TFlowCase& c)
    {
        const int size = 1 << c.AddrBits;
        std::mt19937 random(static_cast<unsigned>(size) ^ c.Place);
        std::string bytes(static_cast<std::size_t>(size), '\0');
        for (auto& b : bytes) b = static_cast<char>(random() & 0xFF);
        std::ofstream(Dir / "image.bin", std::ios::binary) << bytes;

        std::ostringstream make;
        make << "srec_cat image.bin -binary -crop";
        for (const auto& [from, to] : c.Filled) make << ' ' << from << ' ' << to;
        make << " -offset " << c.Place << " -o image.hex -intel " << c.Records;
        ASSERT_EQ(Run(make.str()), 0) << Log;

        std::ostringstream decode;
        decode << "srec_cat image.hex -intel -offset -" << c.Base << " -fill " << c.Fill << " 0 " << size
               << " -o expected.bin -binary";
        ASSERT_EQ(Run(decode.str()), 0) << Log;
        const std::string expected = ReadAll(Dir / "expected.bin");
        ASSERT_EQ(expected.size(), static_cast<std::size_t>(size));
        std::ofstream out(Dir / "expected.txt");
        for (const char b : expected) out << static_cast<int>(static_cast<unsigned char>(b)) << "\n";
    }

    fs::path Dir;
    std::string Log;
};

TEST_P(GhdlFlow, ReadsBackEveryAddress)
{
    const TFlowCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(MakeInput(c));
    if (c.Place >= 0x10000) {
        // The input really holds extended address records.
        const std::string hex = ReadAll(Dir / "image.hex");
        ASSERT_NE(hex.find(c.Records[0] ? ":02000002" : ":02000004"), std::string::npos) << hex.substr(0, 200);
    }
    const std::string entity = c.Name;
    std::ofstream(Dir / "tb.vhd") << TestBench(entity, c.AddrBits, c.Sync);
    ASSERT_EQ(Run(Quote(ROMWRIGHT_CLI) + " " + c.Options + " image.hex " + entity + ".vhd"), 0) << Log;
    EXPECT_NE(Log.find("memory size is " + std::to_string(1 << c.AddrBits) + " bytes."), std::string::npos) << Log;

    for (const char* standard : {"93c", "02"}) {
        const std::string work = std::string("work") + standard;
        ASSERT_EQ(Run("mkdir -p " + work + " && ghdl -a --std=" + standard + " --workdir=" + work + " " + entity +
                      ".vhd"),
                  0)
            << standard << "\n" << Log;
    }
    ASSERT_EQ(Run("ghdl -a --std=08 " + entity + ".vhd tb.vhd && ghdl --elab-run --std=08 tb"), 0) << Log;
    EXPECT_EQ(Log.find("assertion"), std::string::npos) << Log;
    EXPECT_NE(Log.find("reads checked: " + std::to_string(2 << c.AddrBits)), std::string::npos) << Log;

    if (c.Sync) {
        // Synthesis sees a ROM of the memory's depth, not a tree of multiplexers.
        ASSERT_EQ(Run("ghdl --synth --std=08 " + entity + " > synth.vhd"), 0) << Log;
        EXPECT_NE(Log.find("found ROM"), std::string::npos) << Log;
        EXPECT_NE(Log.find("width: 8 bits, depth: " + std::to_string(1 << c.AddrBits)), std::string::npos) << Log;
    }
}

INSTANTIATE_TEST_SUITE_P(ghdl, GhdlFlow, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
