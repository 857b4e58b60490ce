// Words wider than a byte, both byte orders and depths of every kind, in
// both VHDL styles: GHDL reads back every address the port can tell apart
// and compares it with the test's own decode of the image it made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "ghdl_bench.hpp"

namespace {

using romwright::test::ShellQuoted;

// What ghdl --synth of the sync style must give: nothing checked, a ROM,
// or just a netlist (a lone word is a constant behind a register).
enum class TSynth { No, Rom, Register };

struct TShape {
    const char* Name;
    int WordBytes;
    bool BigEndian;
    const char* SizeArg;     // romwright-cli --size
    std::uint32_t SizeBytes; // what it means
    int Fill;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> Filled; // [from, to) bytes holding data
    bool Reversed;           // data records last address first
    TSynth Synth;
};

void PrintTo(const TShape& s, std::ostream* os) { *os << s.Name; }

const TShape Shapes[] = {
    // Records that start and end inside words: a word's other bytes are the fill.
    {"w16le", 2, false, "1k", 1024, 0xA5, {{0, 0x301}, {0x305, 0x30A}, {0x3FF, 0x400}}, false, TSynth::Rom},
    {"w16be", 2, true, "1k", 1024, 0xA5, {{0, 0x301}, {0x305, 0x30A}, {0x3FF, 0x400}}, true, TSynth::Rom},
    {"w32le", 4, false, "0x600", 0x600, 0x3C, {{1, 0x5FE}}, false, TSynth::Rom},
    {"w32be", 4, true, "2k", 2048, 0, {{0, 0x7F3}, {0x7F5, 0x7F6}}, true, TSynth::Rom},
    {"w64le", 8, false, "2k", 2048, 0xFF, {{0, 0x7FB}}, true, TSynth::Rom},
    {"w64be", 8, true, "0x540", 0x540, 0x81, {{3, 0x53C}}, false, TSynth::Rom},
    // Depths that are no power of two: the addresses past them read the fill.
    {"w8d48k", 1, false, "48k", 48 * 1024, 0x5A, {{0, 0x100}, {0xBF00, 0xC000}}, false, TSynth::No},
    {"w32d48k", 4, true, "48k", 48 * 1024, 0xC3, {{0, 0x200}, {0x7FFE, 0x8003}, {0xBFFD, 0xC000}}, false,
     TSynth::No},
    // Synthesis keeps the depth's words alone, not 8,192 of them.
    {"w64d48k", 8, false, "48k", 48 * 1024, 0x42, {{0, 0x100}, {0xBFF8, 0xC000}}, false, TSynth::Rom},
    // More than 65,536 words: Addr is wider than 16 bits.
    {"w8d128k", 1, false, "128k", 128 * 1024, 0, {{0, 0x40}, {0xFFFE, 0x10003}, {0x1FFF0, 0x20000}}, true,
     TSynth::No},
    {"w16d1m", 2, false, "1M", 1024 * 1024, 0x11, {{0, 0x21}, {0x1FFFF, 0x20003}, {0xFFFF1, 0x100000}}, false,
     TSynth::No},
    {"w16d192k", 2, true, "0x30000", 0x30000, 0xEE, {{0x1FFFF, 0x20001}, {0x2FFFF, 0x30000}}, false, TSynth::No},
    // One word: no address bit at all.
    {"w8one", 1, false, "1", 1, 0, {{0, 1}}, false, TSynth::Register},
    {"w16one", 2, true, "2", 2, 0x77, {{1, 2}}, false, TSynth::Register},
    {"w64one", 8, false, "8", 8, 0x99, {{2, 7}}, false, TSynth::Register},
};

struct TShapeGeometry {
    explicit TShapeGeometry(const TShape& s)
        : Depth(s.SizeBytes / static_cast<std::uint32_t>(s.WordBytes))
    {
        while ((std::uint64_t{1} << AddrSize) < Depth) ++AddrSize;
        PortBits = std::max(16, AddrSize);
    }
    std::uint64_t Depth;
    int AddrSize = 0;
    int PortBits = 16;
    std::uint64_t Words() const { return std::uint64_t{1} << AddrSize; }
    // A second pass with every port bit above AddrSize set, where there are such bits.
    int Passes() const { return PortBits > AddrSize ? 2 : 1; }
};

// The testbench reads expected.txt, lines of "<count> <word in binary>",
// once a pass: count addresses in a row read that word. It is VHDL-93, so
// each standard simulates it. The last pass also proves the ReadEnable
// rule: the case style's DataOut floats at '0'; the sync style shows nothing
// before the clock edge and keeps its word over an edge at '0'.
std::string TestBench(const std::string& entity, const TShapeGeometry& g, int wordBits, bool sync)
{
    std::ostringstream v;
    v << romwright::test::BenchHead <<
         "  constant WordBits : natural := "
      << wordBits << ";\n  constant PortBits : natural := " << g.PortBits
      << ";\n  constant AddrSize : natural := " << g.AddrSize << ";\n  constant Passes : natural := " << g.Passes()
      << ";\n"
         "  constant Floating : std_logic_vector(WordBits - 1 downto 0) := (others => 'Z');\n"
         "  signal Clk : std_logic := '0';\n"
         "  signal Addr : std_logic_vector(PortBits - 1 downto 0) := (others => '0');\n"
         "  signal ReadEnable : std_logic := '0';\n"
         "  signal DataOut : std_logic_vector(WordBits - 1 downto 0);\n"
         "  function Image(v : std_logic_vector) return string is\n"
         "    variable s : string(1 to v'length);\n"
         "    variable k : natural := 0;\n"
         "  begin\n"
         "    for i in v'range loop\n"
         "      k := k + 1;\n"
         "      s(k) := std_logic'image(v(i))(2);\n"
         "    end loop;\n"
         "    return s;\n"
         "  end function;\n"
         "  function Word(s : string) return std_logic_vector is\n"
         "    variable v : std_logic_vector(s'length - 1 downto 0);\n"
         "    variable k : natural := s'length;\n"
         "  begin\n"
         "    for i in s'range loop\n"
         "      k := k - 1;\n"
         "      assert s(i) = '0' or s(i) = '1' report \"expected.txt: \" & s severity failure;\n"
         "      if s(i) = '1' then v(k) := '1'; else v(k) := '0'; end if;\n"
         "    end loop;\n"
         "    return v;\n"
         "  end function;\n"
         "begin\n"
         "  dut: entity work."
      << entity << " port map (" << (sync ? "Clk => Clk, " : "")
      << "Addr => Addr, ReadEnable => ReadEnable, DataOut => DataOut);\n"
         "  process\n"
         "    file f : text;\n"
         "    variable l : line;\n"
         "    variable count : integer;\n"
         "    variable blank : character;\n"
         "    variable bits : string(1 to WordBits);\n"
         "    variable expected, before : std_logic_vector(WordBits - 1 downto 0);\n"
         "    variable high, a, reads : natural := 0;\n"
         "    procedure Edge is begin\n"
         "      Clk <= '0'; wait for 1 ns; Clk <= '1'; wait for 1 ns;\n"
         "    end procedure;\n"
         "  begin\n"
         "    for pass in 0 to Passes - 1 loop\n"
         "      if pass = 1 then high := 2**PortBits - 2**AddrSize; end if;\n"
         "      file_open(f, \"expected.txt\", read_mode);\n"
         "      a := 0;\n"
         "      while not endfile(f) loop\n"
         "        readline(f, l); read(l, count); read(l, blank); read(l, bits);\n"
         "        expected := Word(bits);\n"
         "        for k in 1 to count loop\n";
    if (sync) {
        v << "          before := DataOut;\n"
             "          Addr <= std_logic_vector(to_unsigned(high + a, PortBits));\n"
             "          ReadEnable <= '1';\n"
             "          wait for 1 ns;\n"
             "          assert pass < Passes - 1 or DataOut = before\n"
             "            report \"DataOut changed before the clock edge\" severity failure;\n"
             "          Edge;\n";
    } else {
        v << "          Addr <= std_logic_vector(to_unsigned(high + a, PortBits));\n"
             "          if pass = Passes - 1 then\n"
             "            ReadEnable <= '0';\n"
             "            wait for 1 ns;\n"
             "            assert DataOut = Floating report \"Addr \" & Image(Addr)\n"
             "              & \" with ReadEnable '0': DataOut \" & Image(DataOut) severity failure;\n"
             "          end if;\n"
             "          ReadEnable <= '1';\n"
             "          wait for 1 ns;\n";
    }
    v << "          assert DataOut = expected report \"Addr \" & Image(Addr) & \": DataOut \" & Image(DataOut)\n"
         "            & \", expected \" & Image(expected) severity failure;\n";
    if (sync) {
        v << "          if pass = Passes - 1 then\n"
             "            ReadEnable <= '0';\n"
             "            Addr <= not Addr;\n"
             "            Edge;\n"
             "            assert DataOut = expected report \"DataOut changed with ReadEnable '0'\" severity failure;\n"
             "          end if;\n";
    }
    v << "          a := a + 1;\n"
         "          reads := reads + 1;\n"
         "        end loop;\n"
         "      end loop;\n"
         "      file_close(f);\n"
         "      assert a = 2**AddrSize report \"expected.txt holds \" & integer'image(a) & \" words\" severity failure;\n"
         "    end loop;\n"
         "    report \"reads checked: \" & integer'image(reads);\n"
         "    wait;\n"
         "  end process;\n"
         "end architecture;\n";
    return v.str();
}

class GhdlShapes : public ::testing::TestWithParam<std::tuple<TShape, bool>> {
protected:
    // A shell command in the test's folder; its exit status, its output in Log.
    int Run(const std::string& command) { return romwright::test::RunIn(temp.Path(), command, Log); }

    // image.hex from a random image cut to the shape's ranges by srec_cat,
    // and expected.txt: the words the ROM must read, decoded here from the
    // image's bytes, every address up to 2^AddrSize.
    void MakeInput(const TShape& s, const TShapeGeometry& g)
    {
        std::mt19937 random(s.SizeBytes ^ static_cast<unsigned>(s.WordBytes));
        std::string bytes(s.SizeBytes, '\0');
        for (auto& b : bytes) b = static_cast<char>(random() & 0xFF);
        romwright::test::WriteFile(temp / "image.bin", bytes);

        std::ostringstream make;
        make << ShellQuoted(ROMWRIGHT_SREC_CAT) << " image.bin -binary -crop";
        std::vector<bool> held(s.SizeBytes);
        for (const auto& [from, to] : s.Filled) {
            make << ' ' << from << ' ' << to;
            for (std::uint32_t a = from; a < to; ++a) held[a] = true;
        }
        make << " -o image.hex -intel";
        ASSERT_EQ(Run(make.str()), 0) << Log;
        if (s.Reversed) {
            // Each data record with the extended address record it stands under.
            std::istringstream hex(romwright::test::ReadFile(temp / "image.hex"));
            std::vector<std::pair<std::string, std::string>> data;
            std::string line, upper = ":020000040000FA";
            while (std::getline(hex, line)) {
                if (line.size() < 9) continue;
                if (line.compare(7, 2, "04") == 0) upper = line;
                if (line.compare(7, 2, "00") == 0) data.emplace_back(upper, line);
            }
            ASSERT_GT(data.size(), 1u);
            std::string text, current;
            for (auto k = data.rbegin(); k != data.rend(); ++k) {
                if (k->first != current) text += (current = k->first) + "\n";
                text += k->second + "\n";
            }
            romwright::test::WriteFile(temp / "image.hex", text + ":00000001FF\n");
        }

        const auto word = [&](std::uint64_t k) {
            std::string bits;
            for (int b = 0; b < s.WordBytes; ++b) {
                // Most significant byte first, as the binary text reads.
                const int byteInWord = s.BigEndian ? b : s.WordBytes - 1 - b;
                const std::uint64_t at = k * static_cast<std::uint64_t>(s.WordBytes) + static_cast<unsigned>(byteInWord);
                const unsigned value =
                    k < g.Depth && held[at] ? static_cast<unsigned char>(bytes[at]) : static_cast<unsigned>(s.Fill);
                for (int bit = 7; bit >= 0; --bit) bits += (value >> bit & 1) ? '1' : '0';
            }
            return bits;
        };
        std::ofstream out(temp / "expected.txt");
        std::string last = word(0);
        std::uint64_t count = 0;
        for (std::uint64_t k = 0; k < g.Words(); ++k) {
            std::string w = word(k);
            if (w != last) {
                out << count << ' ' << last << '\n';
                last = std::move(w);
                count = 0;
            }
            ++count;
        }
        out << count << ' ' << last << '\n';
    }

    romwright::test::TTempDir temp{"romwright-ghdl-shapes-"};
    std::string Log;
};

TEST_P(GhdlShapes, ReadsBackEveryAddress)
{
    const auto& [shape, sync] = GetParam();
    const TShapeGeometry g(shape);
    ASSERT_NO_FATAL_FAILURE(MakeInput(shape, g));
    const std::string entity = std::string(shape.Name) + (sync ? "_sync" : "_case");
    const int wordBits = 8 * shape.WordBytes;
    romwright::test::WriteFile(temp / "tb.vhd", TestBench(entity, g, wordBits, sync));

    std::ostringstream options;
    options << " --style " << (sync ? "sync" : "case") << " --width " << wordBits << " --endian "
            << (shape.BigEndian ? "big" : "little") << " --size " << shape.SizeArg << " --extended" << " --fill " << shape.Fill;
    ASSERT_EQ(Run(ShellQuoted(ROMWRIGHT_CLI) + options.str() + " image.hex " + entity + ".vhd"), 0) << Log;

    const std::string ghdl = ShellQuoted(ROMWRIGHT_GHDL);
    // The case style is the window's text, kept as it was: VHDL-93c on.
    if (sync) {
        for (const char* standard : {"93", "02"})
            EXPECT_EQ(Run(std::string("mkdir work") + standard + " && " + ghdl + " -a --std=" + standard +
                          " --workdir=work" + standard + " " + entity + ".vhd"),
                      0)
                << standard << "\n"
                << Log;
    }
    // GHDL's default standard, as build flows analyse the text, and VHDL-2008.
    for (const char* standard : {"93c", "08"}) {
        const std::string work = std::string("--std=") + standard + " --workdir=work" + standard;
        ASSERT_EQ(Run(std::string("mkdir work") + standard + " && " + ghdl + " -a " + work + " " + entity +
                      ".vhd tb.vhd && " + ghdl + " --elab-run " + work + " tb"),
                  0)
            << standard << "\n"
            << Log;
        EXPECT_EQ(Log.find("assertion"), std::string::npos) << standard << "\n" << Log;
        EXPECT_NE(Log.find("reads checked: " + std::to_string(g.Words() * static_cast<unsigned>(g.Passes()))),
                  std::string::npos)
            << standard << "\n"
            << Log;
    }

    if (sync && shape.Synth != TSynth::No) {
        ASSERT_EQ(Run(ghdl + " --synth --std=08 --workdir=work08 " + entity + " > synth.vhd"), 0) << Log;
        if (shape.Synth == TSynth::Rom) {
            // A ROM of the memory's depth and the word's width, not a tree of multiplexers.
            EXPECT_NE(Log.find("found ROM"), std::string::npos) << Log;
            EXPECT_NE(Log.find("width: " + std::to_string(wordBits) + " bits, depth: " + std::to_string(g.Depth)),
                      std::string::npos)
                << Log;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ghdl, GhdlShapes, ::testing::Combine(::testing::ValuesIn(Shapes), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).Name) +
                                    (std::get<1>(info.param) ? "_sync" : "_case");
                         });

} // namespace
