// Proves the generated VHDL is a working ROM: images are converted with
// romwright-cli and read back, address by address, in a GHDL simulation.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdint>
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

#include "shell.hpp"
#include "temp_dir.hpp"

namespace fs = std::filesystem;

namespace {

struct TImage {
    const char* Name;      // also the output file's stem, so the entity's name
    const char* SizeArg;   // romwright-cli --size
    int AddrBits;
    std::vector<std::pair<int, int>> Filled; // [from, to) ranges that hold data
    bool RepeatRecords;    // every data record twice, as a re-sent image would
    unsigned Seed;
};

const TImage Images[] = {
    {"full128", "128", 7, {{0, 128}}, false, 1},
    // Scattered records: gaps read 0, a record crosses a 256-byte page, the
    // last address is used; repeated records must not give duplicate choices.
    {"sparse4k", "4k", 12, {{0, 3}, {0x200, 0x210}, {0x7F0, 0x812}, {0xFFE, 0x1000}}, true, 2},
    {"full32k", "32k", 15, {{0, 0x8000}}, false, 3},
};

void PrintTo(const TImage& image, std::ostream* os) { *os << image.Name; }

std::string Quote(const fs::path& p) { return romwright::test::ShellQuoted(p.string()); }

std::string ReadAll(const fs::path& p) { return romwright::test::ReadFile(p.string()); }

// Reads every address twice: with the address bits above AddrBits clear, and
// with them all set, which must not change the byte. On the second pass each
// new address is first held with ReadEnable '0': DataOut must float although
// the address just changed, and show the byte as soon as ReadEnable rises.
std::string TestBench(const std::string& entity, int addrBits)
{
    std::ostringstream v;
    v << romwright::test::BenchHead <<
         "  constant Size : natural := 2**"
      << addrBits << ";\n"
         "  type TBytes is array (0 to Size - 1) of natural range 0 to 255;\n"
         "  signal Addr : std_logic_vector(15 downto 0) := (others => '0');\n"
         "  signal ReadEnable : std_logic := '0';\n"
         "  signal DataOut : std_logic_vector(7 downto 0);\n"
         "begin\n"
         "  dut: entity work."
      << entity
      << " port map (Addr => Addr, ReadEnable => ReadEnable, DataOut => DataOut);\n"
         "  process\n"
         "    file f : text open read_mode is \"expected.txt\";\n"
         "    variable l : line;\n"
         "    variable b : integer;\n"
         "    variable expected : TBytes;\n"
         "    variable high, reads : natural := 0;\n"
         "  begin\n"
         "    for a in 0 to Size - 1 loop\n"
         "      assert not endfile(f) report \"expected.txt too short\" severity failure;\n"
         "      readline(f, l); read(l, b); expected(a) := b;\n"
         "    end loop;\n"
         "    assert endfile(f) report \"expected.txt too long\" severity failure;\n"
         "    for pass in 0 to 1 loop\n"
         "      if pass = 1 then high := 2**16 - Size; end if;\n"
         "      for a in 0 to Size - 1 loop\n"
         "        Addr <= std_logic_vector(to_unsigned(high + a, 16));\n"
         "        if pass = 1 then\n"
         "          ReadEnable <= '0';\n"
         "          wait for 1 ns;\n"
         "          assert DataOut = \"ZZZZZZZZ\" report \"Addr 16#\" & to_hstring(Addr)\n"
         "            & \"# with ReadEnable '0': DataOut \" & to_string(DataOut) severity failure;\n"
         "        end if;\n"
         "        ReadEnable <= '1';\n"
         "        wait for 1 ns;\n"
         "        assert DataOut = std_logic_vector(to_unsigned(expected(a), 8))\n"
         "          report \"Addr 16#\" & to_hstring(Addr) & \"#: DataOut \" & to_string(DataOut)\n"
         "            & \", expected \" & integer'image(expected(a)) severity failure;\n"
         "        reads := reads + 1;\n"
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

    // Runs a shell command in Dir; returns its exit status and leaves its
    // output (stdout and stderr) in Log.
    int Run(const std::string& command) { return romwright::test::RunIn(Dir, command, Log); }

    romwright::test::TTempDir temp{"romwright-ghdl-"};
    fs::path Dir = temp.Path();
    std::string Log;
};

class GhdlRom : public GhdlWork, public ::testing::WithParamInterface<TImage> {};

TEST_P(GhdlRom, ReadsBackEveryAddress)
{
    const TImage& image = GetParam();
    const int size = 1 << image.AddrBits;

    std::mt19937 random(image.Seed);
    std::vector<unsigned char> bytes(size);
    for (auto& b : bytes) b = static_cast<unsigned char>(random() & 0xFF);
    {
        std::ofstream bin(Dir / "image.bin", std::ios::binary);
        bin.write(reinterpret_cast<const char*>(bytes.data()), size);
    }

    std::ostringstream srecCat;
    srecCat << Quote(ROMWRIGHT_SREC_CAT) << " image.bin -binary -crop";
    std::vector<int> expected(size, 0);
    for (const auto& [from, to] : image.Filled) {
        srecCat << ' ' << from << ' ' << to;
        for (int a = from; a < to; ++a) expected[a] = bytes[a];
    }
    srecCat << " -o image.hex -intel";
    ASSERT_EQ(Run(srecCat.str()), 0) << Log;

    if (image.RepeatRecords) {
        std::istringstream hex(ReadAll(Dir / "image.hex"));
        std::string data, line;
        while (std::getline(hex, line))
            if (line.size() > 9 && line.compare(7, 2, "00") == 0) data += line + "\n";
        std::ofstream(Dir / "image.hex", std::ios::binary) << data << data << ":00000001FF\n";
    }

    {
        std::ofstream out(Dir / "expected.txt");
        for (int b : expected) out << b << "\n";
    }
    const std::string entity = image.Name;
    std::ofstream(Dir / "tb.vhd") << TestBench(entity, image.AddrBits);

    ASSERT_EQ(Run(Quote(ROMWRIGHT_CLI) + " --size " + image.SizeArg + " image.hex " + entity +
                  ".vhd"),
              0)
        << Log;

    // GHDL's default standard as well, since build flows analyze this text as VHDL-93.
    const std::string ghdl = Quote(ROMWRIGHT_GHDL);
    ASSERT_EQ(Run(ghdl + " -a " + entity + ".vhd"), 0) << Log;
    ASSERT_EQ(Run(ghdl + " -a --std=08 " + entity + ".vhd tb.vhd && " + ghdl + " --elab-run --std=08 tb"), 0)
        << Log;
    EXPECT_EQ(Log.find("assertion"), std::string::npos) << Log;
    EXPECT_NE(Log.find("reads checked: " + std::to_string(2 * size)), std::string::npos) << Log;
}

INSTANTIATE_TEST_SUITE_P(ghdl, GhdlRom, ::testing::ValuesIn(Images),
                         [](const auto& info) { return std::string(info.param.Name); });

// The heads are fixed text, at every shape: the case style's loop bound
// "SLV'length - 1" and the sync style's array bound "2**AddrSize - 1" are
// expressions that strict VHDL-93 refuses as universal integer bounds;
// GHDL's relaxed 93 mode, 2002 and 2008 take the whole unit. Both halves are
// stated in the README.
TEST_F(GhdlWork, StandardsThatAcceptTheOutput)
{
    struct TCase {
        const char* Options;
        const char* Hex;
        const char* Refused; // the one line strict 93 refuses
    };
    const char* const both = ":0200000041BEFF\n:017FFF00126F\n:00000001FF\n";
    const char* const lone = ":0100000041BE\n:00000001FF\n";
    const char* const loop = "for i in 0 to SLV'length - 1 loop";
    const char* const array = "type RomContentType is array (0 to 2**AddrSize - 1) of";
    const TCase cases[] = {
        {"--size 32k", both, loop},
        {"--width 64 --endian big --size 48k", both, loop},
        {"--width 16 --size 2", lone, loop},
        {"--style sync --size 32k", both, array},
        {"--style sync --width 32 --size 48k", both, array},
        {"--style sync --width 64 --size 8", lone, array},
    };
    const std::string ghdl = Quote(ROMWRIGHT_GHDL);
    for (const TCase& c : cases) {
        std::ofstream(Dir / "image.hex") << c.Hex;
        fs::remove(Dir / "rom_std.vhd");
        ASSERT_EQ(Run(Quote(ROMWRIGHT_CLI) + " " + c.Options + " image.hex rom_std.vhd"), 0) << Log;
        for (const char* standard : {"93c", "02", "08"}) {
            EXPECT_EQ(Run("rm -f *.cf && " + ghdl + " -a --std=" + standard + " rom_std.vhd && " + ghdl +
                          " -e --std=" + standard + " rom_std"),
                      0)
                << c.Options << ", " << standard << "\n"
                << Log;
        }
        EXPECT_NE(Run("rm -f *.cf && " + ghdl + " -a --std=93 rom_std.vhd"), 0) << c.Options;
        EXPECT_NE(Log.find(c.Refused), std::string::npos) << c.Options << "\n" << Log;
        EXPECT_EQ(Log.find("rom_std.vhd:", Log.find("rom_std.vhd:") + 1), std::string::npos)
            << c.Options << ": strict 93 refuses more than the head's bound:\n"
            << Log;
    }
}

} // namespace
