#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "hex_record.hpp"
#include "romwright/conversion.hpp"
#include "shell.hpp"
#include "temp_dir.hpp"

using namespace romwright;
using test::ReadFile;
using test::ShellQuoted;
using test::WriteFile;

namespace {

struct TCliRun {
    int Exit = -1;
    std::string Out;
    std::string Err;
};

class Cli : public testing::Test {
protected:
    TCliRun Run(const std::vector<std::string>& args)
    {
        std::string command = ShellQuoted(ROMWRIGHT_CLI);
        for (const auto& a : args) command += " " + ShellQuoted(a);
        command += " >" + ShellQuoted(dir / "stdout") + " 2>" + ShellQuoted(dir / "stderr") + " </dev/null";
        const int status = std::system(command.c_str());
        TCliRun run;
        run.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.Out = ReadFile(dir / "stdout");
        run.Err = ReadFile(dir / "stderr");
        return run;
    }
    test::TTempDir dir;
};

} // namespace

TEST_F(Cli, SizesMatchTheWindowsList)
{
    WriteFile(dir / "in.hex", ":0100000041BE\n");
    struct TRow {
        std::vector<std::string> Args;
        int Bytes;
    };
    const TRow rows[] = {
        {{}, 128},                    {{"--size", "128"}, 128},   {{"--size", "256"}, 256},
        {{"--size", "512"}, 512},     {{"--size", "1k"}, 1024},   {{"--size=1024"}, 1024},
        {{"--size", "2k"}, 2048},     {{"--size", "4K"}, 4096},   {{"--size", "8192"}, 8192},
        {{"--size", "16k"}, 16384},   {{"--size", "32k"}, 32768}, {{"--size", "32768"}, 32768},
    };
    for (const auto& row : rows) {
        auto args = row.Args;
        args.push_back(dir / "in.hex");
        args.push_back(dir / "rom.vhd");
        const TCliRun run = Run(args);
        EXPECT_EQ(run.Exit, 0);
        EXPECT_EQ(run.Out, "Done! Max used addr is 0 (dec), memory size is " + std::to_string(row.Bytes) + " bytes.\n");
        EXPECT_EQ(run.Err, "");
    }
}

TEST_F(Cli, WritesTheSameBytesAsTheCore)
{
    WriteFile(dir / "in.hex", ":10010000214601360121470136007EFE09D2190140\r\n:100110002146017E17C20001FF5F16002148011928\r\n"
                              ":00000001FF\r\n");
    ASSERT_EQ(Run({"--size", "512", dir / "in.hex", dir / "cli.vhd"}).Exit, 0);
    ASSERT_EQ(RunConversion(dir / "in.hex", dir / "core.vhd", 2).Outcome, TRunOutcome::Written);
    // Same entity name, so the files must be equal byte for byte.
    const std::string cli = ReadFile(dir / "cli.vhd");
    std::string core = ReadFile(dir / "core.vhd");
    for (std::size_t at; (at = core.find("core")) != std::string::npos;) core.replace(at, 4, "cli");
    EXPECT_EQ(cli, core);
}

TEST_F(Cli, NothingWrittenGoesToStderrWithExitOne)
{
    WriteFile(dir / "big.hex", ":0100800041BE\n");
    WriteFile(dir / "bad.hex", ":01000000ZZBE\n");
    struct TRow {
        std::string Input;
        std::string Output;
        std::string Message;
    };
    const TRow rows[] = {
        {dir / "big.hex", dir / "rom.vhd", "Memory size 128 bytes is too small. Max addr is 128.\n"},
        {dir / "none.hex", dir / "rom.vhd",
         "The file \"" + dir / "none.hex" + "\" not exists. Select the valid file name, please.\n"},
        {dir / "bad.hex", dir / "rom.vhd", "''$ZZ'' is not a valid integer value\n"},
        {dir / "big.hex", dir / "rom",
         "Entity name \"\" is not a valid VHDL identifier. Choose another output file name.\n"},
    };
    for (const auto& row : rows) {
        const TCliRun run = Run({row.Input, row.Output});
        EXPECT_EQ(run.Exit, 1);
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Err, row.Message);
        EXPECT_FALSE(std::filesystem::exists(row.Output));
    }
}

TEST_F(Cli, UsageHelpAndVersion)
{
    const TCliRun help = Run({"--help"});
    EXPECT_EQ(help.Exit, 0);
    EXPECT_NE(help.Out.find("Usage: romwright-cli [OPTION]... INPUT OUTPUT"), std::string::npos);
    const TCliRun version = Run({"--version"});
    EXPECT_EQ(version.Exit, 0);
    EXPECT_EQ(version.Out.rfind("romwright-cli ", 0), 0u);
    EXPECT_NE(version.Out.find("\nCopyright (C) 2026 The Romwright developers.\nLicense MIT"), std::string::npos);

    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {}, {"a.hex"}, {"a.hex", "b.vhd", "c"}, {"--size", "0", "a.hex", "b.vhd"},
             {"--size", "17M", "a.hex", "b.vhd"}, {"a.hex", "b.vhd", "--size"}, {"--fast", "a.hex", "b.vhd"}}) {
        const TCliRun run = Run(args);
        EXPECT_EQ(run.Exit, 2);
        EXPECT_NE(run.Err.find("Usage: romwright-cli"), std::string::npos);
        EXPECT_EQ(run.Out, "");
    }
}

// romwright-cli's option words: values in decimal or 0x hexadecimal, and a
// usage error naming the option for anything else.
class CliOptions : public testing::Test {
protected:
    int Run(const std::vector<std::string>& args)
    {
        std::string command = test::ShellQuoted(ROMWRIGHT_CLI);
        for (const auto& a : args) command += " " + test::ShellQuoted(a);
        command += " >" + test::ShellQuoted(dir / "stdout") + " 2>" + test::ShellQuoted(dir / "stderr") + " </dev/null";
        const int status = std::system(command.c_str());
        Out = ReadFile(dir / "stdout");
        Err = ReadFile(dir / "stderr");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    test::TTempDir dir;
    std::string Out, Err;
};

TEST_F(CliOptions, DecimalAndHexadecimalValuesAgree)
{
    WriteFile(dir / "in.hex", ":020000040001F9\n" + test::HexRecord(0xE004, std::vector<unsigned char>{7, 8}) + "\n");
    const std::vector<std::vector<std::string>> spellings[] = {
        {{"--base", "122880", "--fill", "255", "--size", "256"},
         {"--base=0x1e000", "--fill=0xFF", "--size=0x100"},
         {"--base", "0X1E000", "--fill", "0xff", "--size", "0x100"}},
    };
    std::string first;
    for (const auto& group : spellings)
        for (auto args : group) {
            for (const char* more : {"--extended", "--style", "sync", "--entity", "rom"}) args.push_back(more);
            args.push_back(dir / "in.hex");
            args.push_back(dir / "out.vhd");
            ASSERT_EQ(Run(args), 0) << Err;
            EXPECT_EQ(Out, "Done! Max used addr is 5 (dec), memory size is 256 bytes.\n");
            const std::string text = ReadFile(dir / "out.vhd");
            if (first.empty()) first = text;
            EXPECT_EQ(text, first);
        }
    EXPECT_NE(first.find("x\"FF\", x\"FF\", x\"FF\", x\"FF\", x\"07\", x\"08\", x\"FF\""), std::string::npos);
}

TEST_F(CliOptions, BadValuesAreUsageErrorsNamingTheOption)
{
    WriteFile(dir / "in.hex", test::HexRecord(0, std::vector<unsigned char>{1}) + "\n");
    const std::vector<std::string> rows[] = {
        {"--fill", "256"},       {"--fill", "0x100"},    {"--fill", "-1"},     {"--fill", "1k"},
        {"--fill="},             {"--base", "0x100000000"}, {"--base", "0x"},  {"--base", "12 "},
        {"--base", "99999999999999999999999"},           {"--style", "async"}, {"--style", "Sync"},
        {"--size", "auto2"},     {"--size", "0x1000001"}, {"--size", "0"},    {"--entity"},
        {"--fill"},
    };
    for (const auto& row : rows) {
        auto args = row;
        args.push_back(dir / "in.hex");
        args.push_back(dir / "out.vhd");
        if (row.size() == 1 && row[0].find('=') == std::string::npos) args = {dir / "in.hex", dir / "out.vhd", row[0]};
        EXPECT_EQ(Run(args), 2) << row[0];
        const std::string option = row[0].substr(0, row[0].find('='));
        EXPECT_EQ(Err.rfind("romwright-cli: " + option, 0), 0u) << Err;
        EXPECT_EQ(Out, "");
        EXPECT_FALSE(std::filesystem::exists(dir / "out.vhd"));
    }
}
