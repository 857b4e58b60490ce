// --placeholder: the ROM of the given shape holds seeded pseudo-random words
// instead of the input's, in every format and in the twin, and the input is
// still read and checked.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "hex_record.hpp"
#include "shell.hpp"
#include "temp_dir.hpp"

using romwright::test::ReadFile;
using romwright::test::ShellQuoted;
using romwright::test::WriteFile;

namespace {

class Placeholder : public testing::Test {
protected:
    int Run(const std::vector<std::string>& args)
    {
        std::string command = ShellQuoted(ROMWRIGHT_CLI);
        for (const auto& a : args) command += " " + ShellQuoted(a);
        command += " >" + ShellQuoted(dir / "stdout") + " 2>" + ShellQuoted(dir / "stderr") + " </dev/null";
        const int status = std::system(command.c_str());
        Err = ReadFile(dir / "stderr");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The memory file's words of a run with options, one a line.
    std::vector<std::string> Words(std::vector<std::string> options, const std::string& name = "out.mem")
    {
        options.insert(options.end(), {"--format", "mem", dir / "in.hex", dir / name});
        EXPECT_EQ(Run(options), 0) << Err;
        std::istringstream text(ReadFile(dir / name));
        std::vector<std::string> words;
        for (std::string line; std::getline(text, line);) words.push_back(line);
        return words;
    }

    romwright::test::TTempDir dir;
    std::string Err;
};

TEST_F(Placeholder, SeededWordsEverySliceDistinct)
{
    WriteFile(dir / "in.hex", romwright::test::HexRecord(0, std::vector<unsigned char>{1, 2, 3}) + "\n:00000001FF\n");
    for (const char* width : {"8", "32", "64"}) {
        const std::vector<std::string> shape{"--size", "16k", "--width", width};
        auto options = shape;
        options.push_back("--placeholder");
        const auto words = Words(options);
        ASSERT_EQ(words.size(), 16384u * 8 / std::stoul(width)) << width;
        // What a bitstream tool searches for: no 256-word slice twice.
        std::set<std::vector<std::string>> slices;
        for (std::size_t k = 0; k + 256 <= words.size(); k += 256)
            EXPECT_TRUE(slices.insert({words.begin() + k, words.begin() + k + 256}).second) << width << " " << k;
        EXPECT_NE(words[0], std::string(words[0].size(), '0')) << width;

        // The same seed gives the same words (0 by default), another seed others.
        options.back() = "--placeholder=0";
        EXPECT_EQ(Words(options), words) << width;
        options.back() = "--placeholder=0x2A";
        const auto other = Words(options);
        EXPECT_EQ(other.size(), words.size());
        EXPECT_NE(other[0], words[0]) << width;
        EXPECT_NE(other.back(), words.back()) << width;
        EXPECT_NE(Words(shape), words) << width;
    }
}

// The twin of the Verilog sync style holds the placeholder, as --format mem
// writes it; VHDL holds the same words.
TEST_F(Placeholder, EveryFormatAndTheTwin)
{
    WriteFile(dir / "in.hex", romwright::test::HexRecord(0, std::vector<unsigned char>{0xAB}) + "\n:00000001FF\n");
    const std::vector<std::string> shape{"--size", "256", "--width", "16", "--placeholder=9"};
    const auto words = Words(shape);
    ASSERT_EQ(Run({"--size", "256", "--width", "16", "--placeholder=9", "--format", "verilog", "--style", "sync",
                   dir / "in.hex", dir / "rom.v"}),
              0)
        << Err;
    EXPECT_EQ(ReadFile(dir / "rom.mem"), ReadFile(dir / "out.mem"));
    for (const char* style : {"case", "sync"}) {
        ASSERT_EQ(Run({"--size", "256", "--width", "16", "--placeholder=9", "--style", style, dir / "in.hex",
                       dir / "rom.vhd"}),
                  0)
            << Err;
        const std::string vhdl = ReadFile(dir / "rom.vhd");
        for (const std::size_t k : {std::size_t{0}, std::size_t{77}, words.size() - 1})
            EXPECT_NE(vhdl.find("x\"" + words[k] + "\""), std::string::npos) << style << " word " << k;
    }
}

// The input is read as without: its problems stop the run, and its data
// sizes an automatic ROM.
TEST_F(Placeholder, InputStillReadAndChecked)
{
    WriteFile(dir / "in.hex", romwright::test::HexRecord(0, std::vector<unsigned char>{1}) + "\n" +
                                  romwright::test::HexRecord(0, std::vector<unsigned char>{2}) + "\n");
    EXPECT_EQ(Run({"--placeholder", dir / "in.hex", dir / "out.mem", "--format", "mem"}), 1);
    EXPECT_NE(Err.find("two values"), std::string::npos) << Err;
    EXPECT_FALSE(std::filesystem::exists(dir / "out.mem"));

    WriteFile(dir / "in.hex", romwright::test::HexRecord(0x1FF, std::vector<unsigned char>{1}) + "\n:00000001FF\n");
    EXPECT_EQ(Words({"--placeholder"}).size(), 512u);
    EXPECT_EQ(Run({"--placeholder", "--size", "256", "--format", "mem", dir / "in.hex", dir / "small.mem"}), 1);
    EXPECT_NE(Err.find("too small"), std::string::npos) << Err;
}

} // namespace
