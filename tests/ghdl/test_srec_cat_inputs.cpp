// The input formats against SRecord: srec_cat writes one random image as
// Intel HEX, as S-records of each address size and as a binary file, and
// romwright-cli must write the same bytes from each, lenient or strict. For
// memory files the words must be those srec_cat reads back from its HEX file.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "shell.hpp"
#include "temp_dir.hpp"

using romwright::test::ReadFile;
using romwright::test::ShellQuoted;
using romwright::test::WriteFile;

namespace {

struct TInputCase {
    const char* Name;
    const char* Options;    // romwright-cli options besides the input's
    unsigned Place;         // where srec_cat puts the image in the input
    int Size;               // the image's bytes
    std::vector<std::pair<int, int>> Filled; // [from, to) of it holding data; none: all
    unsigned Base;          // what Options give, to read the HEX back
    int Fill;               // the same for --fill
    int WordBytes;          // for memory files: the words' bytes, 0 for VHDL
    bool BigEndian;
};

const TInputCase Cases[] = {
    {"vhdl_case_base", "--base 0x1000 --size 2k", 0x1000, 2048, {}, 0x1000, 0, 0, false},
    {"vhdl_case_holes", "--fill 7 --size 4k", 0, 4096, {{0, 0x100}, {0x800, 0x900}, {0xFF0, 0x1000}}, 0, 7, 0,
     false},
    {"vhdl_sync_holes", "--style sync --fill 0xA5 --size 4k", 0x100, 3000, {{0, 0x40}, {0x300, 0xBB8}}, 0, 0xA5,
     0, false},
    {"vhdl_sync_64_big", "--style sync --width 64 --endian big --base 0x100 --size 8k", 0x100, 8192, {}, 0x100, 0,
     0, false},
    {"mem_16_big", "--format mem --width 16 --endian big --base 0x2000 --size 4k", 0x2000, 4096, {}, 0x2000, 0, 2,
     true},
    {"mem_32_auto", "--format mem --width 32 --base 0x10000 --fill 0xFF --size auto", 0x10000, 5000,
     {{0, 0x400}, {0x1000, 0x1388}}, 0x10000, 0xFF, 4, false},
    {"mem_8", "--format mem --size 1k", 0x0, 1000, {}, 0, 0, 1, false},
    // A RISC-V-like program: 32-bit words from 0x80000000 in a 64 KiB memory.
    {"riscv", "--format mem --width 32 --base 0x80000000 --size 64k", 0x80000000, 40000, {}, 0x80000000, 0, 4,
     false},
};

void PrintTo(const TInputCase& c, std::ostream* os) { *os << c.Name; }

class SrecCatInputs : public testing::TestWithParam<TInputCase> {
protected:
    // A shell command in the test's folder; its exit status, its output in Log.
    int Run(const std::string& command)
    {
        const std::string log = dir / "command.log";
        const int status = std::system(
            ("cd " + ShellQuoted(dir / "") + " && { " + command + " ; } > " + ShellQuoted(log) + " 2>&1").c_str());
        Log = ReadFile(log);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // romwright-cli on input with the case's options and more; what it wrote.
    std::string Convert(const TInputCase& c, const std::string& input, const std::string& more)
    {
        const std::string output = c.WordBytes ? "rom.mem" : "rom.vhd";
        std::filesystem::remove(dir / output);
        EXPECT_EQ(Run(ShellQuoted(ROMWRIGHT_CLI) + " " + c.Options + " " + more + " " + input + " " + output), 0)
            << more << " " << input << "\n" << Log;
        return ReadFile(dir / output);
    }

    romwright::test::TTempDir dir;
    std::string Log;
};

TEST_P(SrecCatInputs, EveryFormatWritesTheSameBytes)
{
    const TInputCase& c = GetParam();
    std::mt19937 random(static_cast<unsigned>(c.Size) ^ c.Place);
    std::string bytes(static_cast<std::size_t>(c.Size), '\0');
    for (auto& b : bytes) b = static_cast<char>(random() & 0xFF);
    WriteFile(dir / "image.bin", bytes);

    std::ostringstream crop;
    if (!c.Filled.empty()) {
        crop << " -crop";
        for (const auto& [from, to] : c.Filled) crop << ' ' << from << ' ' << to;
    }
    const std::string source = "srec_cat image.bin -binary" + crop.str() + " -offset " + std::to_string(c.Place);
    ASSERT_EQ(Run(source + " -o image.hex -intel"), 0) << Log;
    // --extended for the HEX file's address records; the other formats have
    // none and must ignore it.
    const std::uint64_t last = std::uint64_t{c.Place} + static_cast<unsigned>(c.Size) - 1;
    const std::string extended = last > 0xFFFF ? "--extended" : "";

    const std::string expected = Convert(c, "image.hex", extended);
    ASSERT_FALSE(expected.empty());
    int srecFiles = 0;
    for (const int addressLength : {2, 3, 4}) {
        if (last >> (8 * addressLength) != 0) continue;
        const std::string name = "image" + std::to_string(addressLength) + ".srec";
        ASSERT_EQ(Run(source + " -o " + name + " -motorola -address-length=" + std::to_string(addressLength)), 0)
            << Log;
        ++srecFiles;
        const std::string records = ReadFile(dir / name);
        // The data records are those of the size asked for.
        ASSERT_NE(records.find("\nS" + std::to_string(addressLength - 1)), std::string::npos) << records.substr(0, 200);
        for (const char* strict : {"", "--strict"}) {
            EXPECT_EQ(Convert(c, name, extended + " --input srec " + strict), expected) << name << " " << strict;
        }
    }
    EXPECT_EQ(srecFiles, last > 0xFFFFFF ? 1 : last > 0xFFFF ? 2 : 3);
    if (c.Filled.empty()) {
        // The binary file from the same place.
        const std::string load = "--load " + std::to_string(c.Place);
        EXPECT_EQ(Convert(c, "image.bin", extended + " --input binary " + load), expected);
        EXPECT_EQ(Convert(c, "image.bin", "--input=binary --strict " + load), expected);
    }

    if (c.WordBytes == 0) return;
    // The memory file's words: srec_cat reads its HEX file back from the
    // base, filled, and the words are put together in the case's byte order.
    const int size = static_cast<int>((expected.size() / static_cast<std::size_t>(2 * c.WordBytes + 1)) *
                                      static_cast<std::size_t>(c.WordBytes));
    ASSERT_EQ(Run("srec_cat image.hex -intel -offset -" + std::to_string(c.Base) + " -fill " + std::to_string(c.Fill) +
                  " 0 " + std::to_string(size) + " -o expected.bin -binary"),
              0)
        << Log;
    const std::string image = ReadFile(dir / "expected.bin");
    ASSERT_EQ(image.size(), static_cast<std::size_t>(size));
    std::string words;
    static constexpr char Digits[] = "0123456789ABCDEF";
    for (int word = 0; word < size; word += c.WordBytes) {
        for (int k = 0; k < c.WordBytes; ++k) {
            const auto byte = static_cast<unsigned char>(image[static_cast<std::size_t>(
                word + (c.BigEndian ? k : c.WordBytes - 1 - k))]);
            words += Digits[byte >> 4];
            words += Digits[byte & 0xF];
        }
        words += '\n';
    }
    EXPECT_EQ(expected, words);
}

INSTANTIATE_TEST_SUITE_P(srec_cat, SrecCatInputs, testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
