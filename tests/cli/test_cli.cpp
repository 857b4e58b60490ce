#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "elf_file.hpp"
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

// Sizes with the units GNU tools take, and long options cut short, mean
// what they mean in full.
TEST_F(Cli, UnitsAndShortenedOptions)
{
    WriteFile(dir / "in.hex", test::HexRecord(0, std::vector<unsigned char>{0, 1}, 4) + "\n:0100000041BE\n");
    struct TRow {
        std::vector<std::string> Args;
        int Bytes;
    };
    const TRow rows[] = {
        {{"--size", "4k"}, 4096},         {{"--size", "4K"}, 4096},   {{"--size", "4KiB"}, 4096},
        {{"--siz", "4k"}, 4096},          {{"--si=4096"}, 4096},      {{"--size", "1M"}, 1 << 20},
        {{"--size", "1m"}, 1 << 20},      {{"--size", "1MiB"}, 1 << 20}, {{"--size", "1024KiB"}, 1 << 20},
        {{"--size", "0x10k"}, 16384},     {{"--size=32KiB", "--wid", "16"}, 32768},
        // The extended record puts the byte at 0x10000.
        {{"--ext"}, 131072},              {{"--exte", "--size", "auto"}, 131072},
    };
    for (const auto& row : rows) {
        auto args = row.Args;
        args.push_back(dir / "in.hex");
        args.push_back(dir / "rom.vhd");
        const TCliRun run = Run(args);
        EXPECT_EQ(run.Exit, 0) << row.Args[0] << run.Err;
        const std::string maxAddr = row.Args[0].starts_with("--ext") ? "65536 (0x10000)" : "0 (dec)";
        EXPECT_EQ(run.Out, "Done! Max used addr is " + maxAddr + ", memory size is " + std::to_string(row.Bytes) +
                               " bytes.\n")
            << row.Args[0];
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
    WriteFile(dir / "part.hex", ":0100000041BE\n:0100800041BE\n");
    WriteFile(dir / "bad.hex", ":01000000ZZBE\n");
    WriteFile(dir / "text.txt", "firmware 1.2\n");
    WriteFile(dir / "empty.srec", "S00600004844521B\nS9030000FC\n");
    WriteFile(dir / "empty.bin", "");
    test::TElf note;
    note.Phs.push_back({.Type = 4}); // PT_NOTE
    WriteFile(dir / "note.elf", note.Bytes());
    const std::string extended = test::HexRecord(0, std::vector<unsigned char>{0, 1}, 4) + "\n";
    // A 32-bit toolchain's images: flash at 0x08000000, RAM at 0x80000000.
    const auto upper = [](std::vector<unsigned char> value, int type) { return test::HexRecord(0, value, type) + "\n"; };
    WriteFile(dir / "flash.hex", upper({0x08, 0x00}, 4) + ":0100000041BE\n");
    WriteFile(dir / "twice8.hex", upper({0x08, 0x00}, 4) + ":0100000041BE\n:0100000042BD\n");
    WriteFile(dir / "pages.hex", upper({0x08, 0x00}, 4) + ":0100000041BE\n" + upper({0x08, 0x01}, 4) +
                                     ":0100000042BD\n");
    WriteFile(dir / "segment.hex", upper({0x10, 0x00}, 2) + ":0100000041BE\n" + upper({0x20, 0x00}, 2) +
                                       ":0100000042BD\n");
    test::TElf ram;
    ram.Phs.push_back({.Offset = 84, .VAddr = 0x80000000, .PAddr = 0x80000000, .FileSize = 4, .MemSize = 4});
    ram.Tail = std::string("\x13\0\0\0", 4);
    WriteFile(dir / "ram.elf", ram.Bytes());
    WriteFile(dir / "ram.bin", ram.Tail);
    WriteFile(dir / "app.hex", ":0100000041BE\n");
    WriteFile(dir / "noisy.bin", "\x01\x02x\x03");
    WriteFile(dir / "utf16.hex", std::string("\xFF\xFE:\0", 4));
    WriteFile(dir / "verilog.hex", "@80000000\n");
    WriteFile(dir / "high.hex", extended + ":0100000041BE\n");
    WriteFile(dir / "twice.hex", extended + test::HexRecord(0x1170, std::vector<unsigned char>{1}) + "\n" +
                                     test::HexRecord(0x1170, std::vector<unsigned char>{2}) + "\n");
    struct TRow {
        std::string Input;
        std::string Output;
        std::string Message;
        std::vector<std::string> Options = {};
    };
    const TRow rows[] = {
        // No byte of the data in the ROM: the base that would put it there.
        {dir / "big.hex", dir / "rom.vhd",
         "romwright-cli: Memory size 128 bytes is too small. Max addr is 128.\n" "romwright-cli: note: the data starts at 0x80: try --base 0x80\n",
         {"--size", "128"}},
        {dir / "big.hex", dir / "rom.vhd",
         "romwright-cli: Memory size 1 byte is too small. Max addr is 128.\n" "romwright-cli: note: the data starts at 0x80: try --base 0x80\n",
         {"--size", "1"}},
        // Data far above 0, from each input format.
        {dir / "ram.elf", dir / "rom.vhd",
         "romwright-cli: Memory size 16777216 bytes is too small. Max addr is 2147483651 (0x80000003).\n"
         "romwright-cli: note: the data starts at 0x80000000: try --base 0x80000000\n"},
        {dir / "ram.bin", dir / "rom.vhd",
         "romwright-cli: Memory size 256 bytes is too small. Max addr is 2147483651 (0x80000003).\n"
         "romwright-cli: note: the data starts at 0x80000000: try --base 0x80000000\n",
         {"--input", "binary", "--load", "0x80000000", "--size", "256"}},
        // A base on a word's first byte.
        {dir / "ram.bin", dir / "rom.vhd",
         "romwright-cli: Memory size 256 bytes is too small. Max addr is 2147483653 (0x80000005).\n"
         "romwright-cli: note: the data starts at 0x80000002: try --base 0x80000000\n",
         {"--input", "binary", "--load", "0x80000002", "--size", "256", "--width", "32"}},
        // Extended address records passed over: the way out is --extended.
        {dir / "flash.hex", dir / "rom.vhd",
         "romwright-cli: " + dir / "flash.hex" + ":2: Address 0 (0x0) is below the base address 134217728 "
         "(0x8000000)\nromwright-cli: note: " + dir / "flash.hex" + " has extended linear address records (04), "
         "which only --extended honours\n",
         {"--base", "0x08000000"}},
        {dir / "pages.hex", dir / "rom.vhd",
         "romwright-cli: " + dir / "pages.hex" + ":4: Address 0 has two values: 65 and 66\nromwright-cli: note: " +
             dir / "pages.hex" + " has extended linear address records (04), which only --extended honours\n"},
        // One upper address moves all the data alike: --extended is no way out.
        {dir / "flash.hex", dir / "rom.vhd",
         "romwright-cli: " + dir / "flash.hex" + ":2: Address 0 (0x0) is below the base address 256 (0x100)\n",
         {"--base", "0x100"}},
        {dir / "twice8.hex", dir / "rom.vhd",
         "romwright-cli: " + dir / "twice8.hex" + ":3: Address 0 has two values: 65 and 66\n"},
        {dir / "segment.hex", dir / "rom.vhd",
         "romwright-cli: " + dir / "segment.hex" + ":4: Address 0 has two values: 65 and 66\nromwright-cli: note: " +
             dir / "segment.hex" + " has extended segment address records (02), which only --extended honours\n"},
        // Some of it in the ROM: the size alone is at fault.
        {dir / "part.hex", dir / "rom.vhd", "romwright-cli: Memory size 128 bytes is too small. Max addr is 128.\n",
         {"--size", "128"}},
        {dir / "none.hex", dir / "rom.vhd", "romwright-cli: " + dir / "none.hex" + ": No such file or directory\n"},
        {dir / "bad.hex", dir / "rom.vhd",
         "romwright-cli: " + dir / "bad.hex" + ":1: 'Z' at position 10 is not a hexadecimal digit\n"},
        {dir / "big.hex", dir / "rom", "romwright-cli: OUTPUT's name gives no design name; choose one with --entity NAME\n"},
        // A name refused says why, and the way out.
        {dir / "big.hex", dir / "out.vhd",
         "romwright-cli: Entity name \"out\" is a reserved word in VHDL; choose another with --entity NAME\n"},
        {dir / "big.hex", dir / "module.v",
         "romwright-cli: Module name \"module\" is a keyword of Verilog or SystemVerilog; choose another with --entity "
         "NAME\n"},
        // An input that gives no data byte writes nothing, saying what was looked for.
        {dir / "text.txt", dir / "rom.vhd", "romwright-cli: " + dir / "text.txt" + ": no data records\n"},
        {dir / "empty.srec", dir / "rom.vhd", "romwright-cli: " + dir / "empty.srec" + ": no data records\n"},
        {dir / "empty.bin", dir / "rom.vhd", "romwright-cli: " + dir / "empty.bin" + ": no bytes\n",
         {"--input", "binary"}},
        {dir / "note.elf", dir / "rom.vhd", "romwright-cli: " + dir / "note.elf" + ": no loadable segments\n"},
        // An input read in another format than its first bytes suggest.
        {dir / "app.hex", dir / "rom.vhd",
         "romwright-cli: " + dir / "app.hex" + ": no data records\nromwright-cli: note: " + dir / "app.hex" +
             " begins as Intel HEX does: --input ihex reads it\n",
         {"--input", "srec"}},
        {dir / "ram.bin", dir / "rom.vhd",
         "romwright-cli: " + dir / "ram.bin" + ":1: The file \"" + dir / "ram.bin" +
             "\" is not 8-bit text: it holds NUL bytes\nromwright-cli: note: " + dir / "ram.bin" +
             " is not text: --input binary reads it byte for byte\n"},
        {dir / "noisy.bin", dir / "rom.vhd",
         "romwright-cli: " + dir / "noisy.bin" + ": no data records\nromwright-cli: note: " + dir / "noisy.bin" +
             " is not text: --input binary reads it byte for byte\n"},
        // Text of another kind: no note, and no warning before the message.
        {dir / "utf16.hex", dir / "rom.vhd",
         "romwright-cli: " + dir / "utf16.hex" + ":1: The file \"" + dir / "utf16.hex" +
             "\" is not 8-bit text: it holds NUL bytes\n"},
        {dir / "verilog.hex", dir / "rom.vhd", "romwright-cli: " + dir / "verilog.hex" + ": no data records\n"},
        {dir / "note.elf", dir / "rom.vhd",
         "romwright-cli: " + dir / "note.elf" + ":1: The file \"" + dir / "note.elf" +
             "\" is not 8-bit text: it holds NUL bytes\nromwright-cli: note: " + dir / "note.elf" +
             " begins as an ELF file does: --input elf reads it\n",
         {"--input", "ihex"}},
        // Past 0xFFFF an address is also given in hexadecimal.
        {dir / "high.hex", dir / "rom.vhd",
         "romwright-cli: Memory size 1024 bytes is too small. Max addr is 65536 (0x10000).\n" "romwright-cli: note: the data starts at 0x10000: try --base 0x10000\n",
         {"--size", "1k", "--extended"}},
        {dir / "twice.hex", dir / "rom.vhd",
         "romwright-cli: " + dir / "twice.hex" + ":3: Address 70000 (input address 0x11170) has two values: 1 and 2\n",
         {"--extended"}},
        {dir / "twice.hex", dir / "rom.vhd",
         "romwright-cli: " + dir / "twice.hex" +
             ":3: Address 69984 (0x11160; input address 0x11170) has two values: 1 and 2\n",
         {"--extended", "--base", "0x10"}},
    };
    for (const auto& row : rows) {
        std::vector<std::string> args = row.Options;
        args.push_back(row.Input);
        args.push_back(row.Output);
        const TCliRun run = Run(args);
        EXPECT_EQ(run.Exit, 1);
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Err, row.Message);
        EXPECT_FALSE(std::filesystem::exists(row.Output));
    }
}

// Without --format the output's extension chooses the format, and the
// design is named after the file less that extension: the same bytes as
// the format and the name given.
TEST_F(Cli, FormatAndNameFromTheOutputsName)
{
    WriteFile(dir / "in.hex", test::HexRecord(0, std::vector<unsigned char>{0x12, 0x34, 0x56}) + "\n");
    struct TRow {
        std::string Output;
        std::vector<std::string> Given;
        std::vector<std::string> Options = {};
    };
    const TRow rows[] = {
        {"rom.vhd", {"--format", "vhdl", "--entity", "rom"}},
        {"rom.vhdl", {"--format", "vhdl", "--entity", "rom"}},
        {"Boot.VHDL", {"--format", "vhdl", "--entity", "Boot"}},
        {"rom.v", {"--format", "verilog", "--entity", "rom"}},
        {"rom.sv", {"--format", "verilog", "--entity", "rom"}},
        {"Boot.V", {"--format", "verilog", "--entity", "Boot"}},
        {"rom.mem", {"--format", "mem"}},
        {"rom.mif", {"--format", "mif"}},
        {"rom.coe", {"--format", "coe"}},
        // Any other name: VHDL, less four characters, as the window names it.
        {"rom.txt", {"--format", "vhdl", "--entity", "rom"}},
        {"boot_rom", {"--format", "vhdl", "--entity", "boot"}},
        // A format named keeps the name from a known extension.
        {"rom.v", {"--format", "vhdl", "--entity", "rom"}, {"--format", "vhdl"}},
        {"rom.vhdl", {"--format", "verilog", "--entity", "rom"}, {"--format", "verilog"}},
    };
    for (const auto& row : rows) {
        std::vector<std::string> byName = row.Options, given = row.Given;
        for (auto* args : {&byName, &given}) args->push_back(dir / "in.hex");
        byName.push_back(dir / row.Output);
        given.push_back(dir / "given.out");
        ASSERT_EQ(Run(byName).Exit, 0) << row.Output;
        ASSERT_EQ(Run(given).Exit, 0) << row.Output;
        EXPECT_EQ(ReadFile(dir / row.Output), ReadFile(dir / "given.out")) << row.Output;
        std::filesystem::remove(dir / row.Output);
    }
    // What a format chosen by the extension cannot take is told as such.
    const TCliRun styled = Run({"--style", "sync", dir / "in.hex", dir / "rom.mem"});
    EXPECT_EQ(styled.Exit, 2);
    EXPECT_EQ(styled.Err, "romwright-cli: --style: the mem format, chosen by OUTPUT's extension, has no style\n"
                          "Try 'romwright-cli --help'.\n");
}

// The names a design cannot take, each refused with what it clashes with.
TEST_F(Cli, RefusedNamesSayWhy)
{
    WriteFile(dir / "in.hex", ":0100000041BE\n");
    struct TRow {
        std::vector<std::string> Options;
        std::string Why;
    };
    const TRow rows[] = {
        {{"--format", "verilog", "--entity", "Addr"}, "Module name \"Addr\" is a port of the module"},
        {{"--format", "verilog", "--style", "sync", "--entity", "Clk"}, "Module name \"Clk\" is a port of the module"},
        {{"--format", "verilog", "--entity", "MemData"}, "Module name \"MemData\" is a name declared inside the module"},
        {{"--format", "verilog", "--style", "sync", "--entity", "mem"},
         "Module name \"mem\" is a name declared inside the module"},
        {{"--format", "verilog", "--style", "sync", "--entity", "Word"},
         "Module name \"Word\" is a name declared inside the module"},
        {{"--format", "verilog", "--entity", "logic"}, "Module name \"logic\" is a keyword of Verilog or SystemVerilog"},
        {{"--format", "verilog", "--entity", "bit"}, "Module name \"bit\" is a keyword of Verilog or SystemVerilog"},
        {{"--format", "verilog", "--entity", "1rom"},
         "Module name \"1rom\" is not a Verilog identifier: a letter or _ first, then letters, digits, _ and $"},
        {{"--entity", "Default"}, "Entity name \"Default\" is a reserved word in VHDL"},
        {{"--entity", "signal"}, "Entity name \"signal\" is a reserved word in VHDL"},
        {{"--entity", "std_logic"}, "Entity name \"std_logic\" is a name the design's own text uses"},
        {{"--style", "sync", "--entity", "rising_edge"}, "Entity name \"rising_edge\" is a name the design's own text uses"},
        {{"--entity", "rom_"},
         "Entity name \"rom_\" is not a VHDL identifier: a letter first, then letters, digits and single underscores, "
         "none at the end"},
        {{"--entity", "1rom"},
         "Entity name \"1rom\" is not a VHDL identifier: a letter first, then letters, digits and single underscores, "
         "none at the end"},
        {{"--entity", std::string(1022, 'a')},
         "Entity name \"" + std::string(1022, 'a') +
             "\" is longer than 1021 characters, Romwright's limit: the architecture's name adds \"_0\" to it"},
    };
    for (const auto& row : rows) {
        std::vector<std::string> args = row.Options;
        args.push_back(dir / "in.hex");
        args.push_back(dir / "rom.out");
        const TCliRun run = Run(args);
        EXPECT_EQ(run.Exit, 2);
        EXPECT_EQ(run.Err, "romwright-cli: --entity: " + row.Why + "; choose another\nTry 'romwright-cli --help'.\n");
        EXPECT_FALSE(std::filesystem::exists(dir / "rom.out"));
    }
}

// --allow-empty writes the ROM of fill an input without data gives, as the
// window does; past 0xFFFF the result line gives the address in hexadecimal too.
TEST_F(Cli, AllowEmptyAndTheResultLinesAddress)
{
    WriteFile(dir / "text.txt", "firmware 1.2\n");
    const TCliRun empty = Run({"--allow-empty", "--fill", "0xFF", dir / "text.txt", dir / "empty.vhd"});
    EXPECT_EQ(empty.Exit, 0);
    EXPECT_EQ(empty.Out, "Done! Max used addr is 0 (dec), memory size is 128 bytes.\n");
    TConversionOptions window;
    window.Fill = 0xFF;
    window.EntityName = "empty";
    ASSERT_EQ(RunConversion(dir / "text.txt", dir / "window.vhd", window).Outcome, TRunOutcome::Written);
    EXPECT_EQ(ReadFile(dir / "empty.vhd"), ReadFile(dir / "window.vhd"));

    const std::string extended = test::HexRecord(0, std::vector<unsigned char>{0, 1}, 4) + "\n";
    struct TRow {
        std::string Hex;
        std::string Done;
    };
    const TRow rows[] = {
        {test::HexRecord(0xFFFF, std::vector<unsigned char>{1}) + "\n",
         "Done! Max used addr is 65535 (dec), memory size is 65536 bytes.\n"},
        {extended + ":0100000041BE\n", "Done! Max used addr is 65536 (0x10000), memory size is 131072 bytes.\n"},
        {extended + test::HexRecord(0x1170, std::vector<unsigned char>{1}) + "\n",
         "Done! Max used addr is 70000 (0x11170), memory size is 131072 bytes.\n"},
    };
    for (const auto& row : rows) {
        WriteFile(dir / "in.hex", row.Hex);
        const TCliRun run = Run({"--extended", dir / "in.hex", dir / "rom.vhd"});
        EXPECT_EQ(run.Exit, 0) << run.Err;
        EXPECT_EQ(run.Out, row.Done);
    }
}

TEST_F(Cli, UsageHelpAndVersion)
{
    const TCliRun help = Run({"--help"});
    EXPECT_EQ(help.Exit, 0);
    EXPECT_EQ(help.Out.rfind("Usage: romwright-cli [OPTION]... INPUT... OUTPUT\n", 0), 0u);
    EXPECT_EQ(help.Err, "");
    const TCliRun version = Run({"--version"});
    EXPECT_EQ(version.Exit, 0);
    EXPECT_EQ(version.Out.rfind("romwright-cli ", 0), 0u);
    EXPECT_NE(version.Out.find("\nCopyright (C) 2026 The Romwright developers.\nLicense MIT"), std::string::npos);
    // The short forms say the same.
    EXPECT_EQ(Run({"-h"}).Out, help.Out);
    EXPECT_EQ(Run({"-V"}).Out, version.Out);
    EXPECT_EQ(Run({"a.hex", "-V", "b.vhd"}).Out, version.Out);
    // Together too, the first of -h and -V deciding.
    EXPECT_EQ(Run({"-qV"}).Out, version.Out);
    EXPECT_EQ(Run({"-Vh"}).Out, version.Out);
    EXPECT_EQ(Run({"-qh"}).Out, help.Out);

    // One line saying what is wrong, then where to look.
    struct TRow {
        std::vector<std::string> Args;
        std::string Error;
    };
    const TRow rows[] = {
        {{}, "INPUT and OUTPUT are required"},
        {{"a.hex"}, "INPUT and OUTPUT are required"},
        {{"-", "b.hex", "-", "c.vhd"}, "INPUT - (standard input) is given twice"},
        {{"--size", "0", "a.hex", "b.vhd"}, "--size: '0' holds no word: the smallest size is one word"},
        {{"--size", "0x0k", "a.hex", "b.vhd"}, "--size: '0x0k' holds no word: the smallest size is one word"},
        {{"--size", "17M", "a.hex", "b.vhd"}, "--size: '17M' is more than the largest memory size, 16M"},
        {{"--size", "0x1000001", "a.hex", "b.vhd"}, "--size: '0x1000001' is more than the largest memory size, 16M"},
        {{"--size", "99999999999999999999999", "a.hex", "b.vhd"},
         "--size: '99999999999999999999999' is more than the largest memory size, 16M"},
        {{"--size", "12q", "a.hex", "b.vhd"}, "--size: unknown memory size '12q'; did you mean '128'?"},
        {{"--size", "KiB", "a.hex", "b.vhd"}, "--size: unknown memory size 'KiB'"},
        {{"a.hex", "b.vhd", "--size"}, "--size needs a value"},
        {{"--fast", "a.hex", "b.vhd"}, "unknown option '--fast'"},
        {{"-x", "a.hex", "b.vhd"}, "unknown option '-x'"},
        {{"-qx", "a.hex", "b.vhd"}, "unknown option '-qx'"},
        {{"--quiet=yes", "a.hex", "b.vhd"}, "option '--quiet' doesn't allow an argument"},
        {{"--ext=1", "a.hex", "b.vhd"}, "option '--extended' doesn't allow an argument"},
        // GNU's habits: a long option cut short while it names one alone, and
        // the nearest name or value where one is near.
        {{"--s", "4k", "a.hex", "b.vhd"}, "option '--s' is ambiguous; possibilities: '--size' '--style' '--skip-fill' "
                                             "'--strict'"},
        {{"--e=x", "a.hex", "b.vhd"},
         "option '--e' is ambiguous; possibilities: '--endian' '--entity' '--extended'"},
        {{"--sise", "4k", "a.hex", "b.vhd"}, "unknown option '--sise'; did you mean '--size'?"},
        {{"--verison", "a.hex", "b.vhd"}, "unknown option '--verison'; did you mean '--version'?"},
        {{"--endianess=big", "a.hex", "b.vhd"}, "unknown option '--endianess=big'; did you mean '--endian'?"},
        {{"-size", "4k", "a.hex", "b.vhd"}, "unknown option '-size'; did you mean '--size'?"},
        {{"--format", "vhd", "a.hex", "b.vhd"},
         "--format: 'vhd' is not vhdl, verilog, mem, mif, coe, bin, ihex, srec, quartus-hex, lattice-mem or "
         "gowin-mi; did you mean 'vhdl'?"},
        {{"--format", "mi", "a.hex", "b.vhd"},
         "--format: 'mi' is not vhdl, verilog, mem, mif, coe, bin, ihex, srec, quartus-hex, lattice-mem or "
         "gowin-mi; did you mean 'gowin-mi'?"},
        {{"--format", "binary", "a.hex", "b.vhd"},
         "--format: 'binary' is not vhdl, verilog, mem, mif, coe, bin, ihex, srec, quartus-hex, lattice-mem or "
         "gowin-mi; did you mean 'bin'?"},
        {{"--format", "hex", "a.hex", "b.vhd"},
         "--format: 'hex' is not vhdl, verilog, mem, mif, coe, bin, ihex, srec, quartus-hex, lattice-mem or "
         "gowin-mi; did you mean 'ihex'?"},
        {{"--format", "xlsx", "a.hex", "b.vhd"},
         "--format: 'xlsx' is not vhdl, verilog, mem, mif, coe, bin, ihex, srec, quartus-hex, lattice-mem or gowin-mi"},
        {{"--format", "mif", "--skip-fill", "a.hex", "b.mif"}, "--skip-fill: the mif format writes every address"},
        {{"--width", "16", "--endian", "big", "a.hex", "b.bin"},
         "--endian: the bin format, chosen by OUTPUT's extension, writes bytes in address order, not words"},
        {{"--format", "srec", "--width", "16", "--endian=big", "--banks", "2", "a.hex", "b.vhd"},
         "--endian: the srec format writes bytes in address order, not words"},
        {{"--input", "bin", "a.hex", "b.vhd"}, "--input: 'bin' is not ihex, srec, binary or elf; did you mean 'binary'?"},
        {{"--endian=bigg", "a.hex", "b.vhd"}, "--endian: 'bigg' is neither little nor big; did you mean 'big'?"},
        {{"--style", "Sync", "a.hex", "b.vhd"}, "--style: 'Sync' is neither case nor sync; did you mean 'sync'?"},
        {{"--width", "61", "a.hex", "b.vhd"}, "--width: '61' is not 8, 16, 32 or 64; did you mean '16'?"},
        {{"--size", "auot", "a.hex", "b.vhd"}, "--size: unknown memory size 'auot'; did you mean 'auto'?"},
        {{"--size", "1", "--width", "16", "a.hex", "b.vhd"}, "--size: 1 byte is not a whole number of 16-bit words"},
        {{"--size", "17MiB", "a.hex", "b.vhd"}, "--size: '17MiB' is more than the largest memory size, 16M"},
        {{"--load", "0x100", "a.hex", "b.vhd"}, "--load: only binary input takes a load address; add --input binary"},
        {{"--input", "ihex", "--load", "0x100", "a.hex", "b.vhd"}, "--load: the ihex input carries its own addresses"},
        {{"--input", "srec", "--load=0", "a.s19", "b.vhd"}, "--load: the srec input carries its own addresses"},
        {{"a.hex", "-"}, "OUTPUT - (standard output) needs --entity for the vhdl format"},
        {{"a.hex", "rom_{lane}.mem"}, "OUTPUT has a place for {lane}, but there is no --lanes"},
        {{"--lanes", "2", "--width", "16", "a.hex", "{bank}/rom_{lane}.mem"},
         "OUTPUT has a place for {bank}, but there is no --banks"},
        {{"--format", "verilog", "a.hex", "-"}, "OUTPUT - (standard output) needs --entity for the verilog format"},
        {{"--format", "verilog", "--style", "sync", "--entity", "rom", "a.hex", "-"},
         "--style sync: the verilog format writes a second file beside OUTPUT, so OUTPUT - (standard output) "
         "cannot be written"},
        // /dev/stdout is standard output as - is.
        {{"a.hex", "/dev/stdout"}, "OUTPUT /dev/stdout (standard output) needs --entity for the vhdl format"},
        {{"--lanes", "2", "--width", "16", "a.hex", "/dev/stdout"},
         "--lanes and --banks write several files, so OUTPUT /dev/stdout (standard output) cannot be written"},
    };
    for (const TRow& row : rows) {
        const TCliRun run = Run(row.Args);
        EXPECT_EQ(run.Exit, 2) << row.Error;
        EXPECT_EQ(run.Err, "romwright-cli: " + row.Error + "\nTry 'romwright-cli --help'.\n");
        EXPECT_EQ(run.Out, "");
    }
}

// The help fits a terminal of 80 columns and lists every short form.
TEST_F(Cli, HelpFitsEightyColumns)
{
    const TCliRun help = Run({"--help"});
    ASSERT_EQ(help.Exit, 0);
    ASSERT_FALSE(help.Out.empty());
    EXPECT_EQ(help.Out.back(), '\n');
    std::size_t start = 0, lines = 0;
    for (std::size_t end; (end = help.Out.find('\n', start)) != std::string::npos; start = end + 1, ++lines) {
        const std::string line = help.Out.substr(start, end - start);
        EXPECT_LE(line.size(), 80u) << line;
        EXPECT_EQ(line.find('\t'), std::string::npos) << line;
    }
    EXPECT_GT(lines, 20u);
    for (const char* listed : {"\n  -q, --quiet ", "\n  -h, --help ", "\n  -V, --version ",
                               "INPUT - reads standard input", "OUTPUT - writes standard output",
                               "romwright-cli: INPUT:LINE: "})
        EXPECT_NE(help.Out.find(listed), std::string::npos) << listed;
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
        {"--fill"},              {"--skip-fill"},
        {"--placeholder=0x100000000"}, {"--placeholder=seven"}, {"--placeholder="},
        {"--lanes", "3"},       {"--lanes", "2"},     {"--banks", "1"},
        {"--banks", "two"},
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

namespace {

// romwright-cli in a shell script, run in a fresh folder with $CLI the
// program, so that pipes and redirections are real ones and paths relative.
class CliShell : public testing::Test {
protected:
    TCliRun Sh(const std::string& script)
    {
        const std::string command = "cd " + ShellQuoted(dir.Path().string()) + " && CLI=" + ShellQuoted(ROMWRIGHT_CLI) +
                                    " && { " + script + "\n} >.stdout 2>.stderr </dev/null";
        const int status = std::system(command.c_str());
        TCliRun run;
        run.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.Out = ReadFile(dir / ".stdout");
        run.Err = ReadFile(dir / ".stderr");
        return run;
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(dir.Path() / name); }
    test::TTempDir dir;
};

std::string Record(int address, std::vector<unsigned char> data) { return test::HexRecord(address, data); }

// text with every from made to.
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

} // namespace

// Every message on stderr names the program; one about what the input holds
// also names the input and the line, the lenient reading's as the strict
// one's, whether the input is a file or standard input.
TEST_F(CliShell, MessagesNameTheProgramTheFileAndTheLine)
{
    const std::string end = ":00000001FF";
    WriteFile(dir / "fw17.hex", Record(0, {1, 2}) + "\r\n" + Record(2, {3}) + "\r\n:0G00000041BE\r\n" + end + "\r\n");
    WriteFile(dir / "addr.hex", Record(0, {1}) + "\n\n:0100G00041BE\n");
    WriteFile(dir / "nul.hex", Record(0, {1}) + "\n" + std::string("\0\n", 2));
    WriteFile(dir / "noend.hex", Record(0, {1}) + "\n" + Record(1, {2}) + "\n");
    WriteFile(dir / "after.hex", Record(0, {1}) + "\n" + end + "\n\n\n" + Record(1, {2}) + "\n");
    WriteFile(dir / "empty.hex", "");
    WriteFile(dir / "big.hex", Record(0, {0}) + "\n" + Record(0x80, {1}) + "\n");
    WriteFile(dir / "fw.srec", "S1060010010203E3\nS10400G041AA\n");
    WriteFile(dir / "count.srec", "S1060010010203E3\nS5030002FA\n");
    WriteFile(dir / "fw.bin", "\x01\x02");
    WriteFile(dir / "cut.elf", "\x7F" "ELF\x01\x01");
    std::filesystem::create_directory(dir.Path() / "sub");
    WriteFile(dir / "sub/fw17.hex", ReadFile(dir / "fw17.hex"));

    struct TRow {
        std::string Script;
        std::string Err;
    };
    const TRow rows[] = {
        // Intel HEX, lenient and strict.
        {"\"$CLI\" fw17.hex rom.vhd", "fw17.hex:3: Address 0 has two values: 1 and 65"},
        {"\"$CLI\" --strict fw17.hex rom.vhd", "fw17.hex:3: 'G' at position 3 is not a hexadecimal digit"},
        {"\"$CLI\" addr.hex rom.vhd", "addr.hex:3: 'G' at position 6 is not a hexadecimal digit"},
        {"\"$CLI\" --strict addr.hex rom.vhd", "addr.hex:2: empty line, not a record"},
        {"\"$CLI\" nul.hex rom.vhd", "nul.hex:2: The file \"nul.hex\" is not 8-bit text: it holds NUL bytes"},
        {"\"$CLI\" --strict nul.hex rom.vhd", "nul.hex:2: The file \"nul.hex\" is not 8-bit text: it holds NUL bytes"},
        {"\"$CLI\" --strict noend.hex rom.vhd", "noend.hex:2: no end-of-file record"},
        {"\"$CLI\" --strict after.hex rom.vhd", "after.hex:5: a record after the end-of-file record"},
        {"\"$CLI\" --strict empty.hex rom.vhd", "empty.hex: no end-of-file record"},
        {"\"$CLI\" --base 1 fw17.hex rom.vhd", "fw17.hex:1: Address 0 (0x0) is below the base address 1 (0x1)"},
        {"\"$CLI\" sub/fw17.hex rom.vhd", "sub/fw17.hex:3: Address 0 has two values: 1 and 65"},
        // S-records, lenient and strict.
        {"\"$CLI\" --input srec fw.srec rom.vhd", "fw.srec:2: 'G' at position 7 is not a hexadecimal digit"},
        {"cat fw.srec | \"$CLI\" --input srec - rom.vhd", "<stdin>:2: 'G' at position 7 is not a hexadecimal digit"},
        {"\"$CLI\" --input srec --strict fw.srec rom.vhd", "fw.srec:2: 'G' at position 7 is not a hexadecimal digit"},
        {"\"$CLI\" --input srec --strict count.srec rom.vhd",
         "count.srec:2: record count 2 does not match the 1 data records before it"},
        // Binary: no lines.
        {"\"$CLI\" --input binary --base 8 fw.bin rom.vhd",
         "fw.bin: Address 0 (0x0) is below the base address 8 (0x8)"},
        // ELF: no lines; read as binary, a warning first.
        {"\"$CLI\" --input elf fw.bin rom.vhd",
         "fw.bin: The file \"fw.bin\" is not an ELF file: it does not begin with 7F 45 4C 46"},
        {"cat cut.elf | \"$CLI\" --input elf - rom.vhd",
         "<stdin>: The ELF header (52 bytes) runs past the end of the file (6 bytes)"},
        {"\"$CLI\" -q --input binary --base 8 cut.elf rom.vhd",
         "warning: cut.elf: it begins as an ELF file does (7F 45 4C 46), and binary input takes every byte of it: "
         "--input elf loads its segments at their load addresses\nromwright-cli: cut.elf: Address 0 (0x0) is below "
         "the base address 8 (0x8)"},
        // Standard input, a redirection and a pipe.
        {"\"$CLI\" --strict - rom.vhd <fw17.hex", "<stdin>:3: 'G' at position 3 is not a hexadecimal digit"},
        {"cat fw17.hex | \"$CLI\" - rom.vhd", "<stdin>:3: Address 0 has two values: 1 and 65"},
        // A pipe is kept in a temporary file to be read again, or in memory
        // where there is no folder for one.
        {"cat fw17.hex | TMPDIR=/nonexistent \"$CLI\" - rom.vhd", "<stdin>:3: Address 0 has two values: 1 and 65"},
        {"cat fw.srec | \"$CLI\" --input srec --strict - rom.vhd",
         "<stdin>:2: 'G' at position 7 is not a hexadecimal digit"},
        {"cat fw.bin | \"$CLI\" --input binary --base 8 - rom.vhd",
         "<stdin>: Address 0 (0x0) is below the base address 8 (0x8)"},
        // The run's other messages are the window's, after the program's name.
        {"\"$CLI\" --size 128 big.hex rom.vhd", "Memory size 128 bytes is too small. Max addr is 128."},
        {"\"$CLI\" noend.hex no/such/rom.vhd", "Cannot create file \"no/such/rom.vhd\". No such file or directory"},
        {"cp noend.hex rom.vhd && \"$CLI\" rom.vhd rom.vhd",
         "The output file \"rom.vhd\" is the input file. Choose another output file name."},
        // The Verilog module's memory file would overwrite an input.
        {"cp noend.hex rom.mem && \"$CLI\" --style sync rom.mem rom.v",
         "The memory file \"rom.mem\" is the input file. Choose another output file name."},
        {"\"$CLI\" --style sync noend.hex rom.mem rom.v",
         "The memory file \"rom.mem\" is the input file. Choose another output file name."},
    };
    for (const TRow& row : rows) {
        const TCliRun run = Sh(row.Script);
        EXPECT_EQ(run.Exit, 1) << row.Script;
        EXPECT_EQ(run.Out, "") << row.Script;
        EXPECT_EQ(run.Err, "romwright-cli: " + row.Err + "\n") << row.Script;
        std::filesystem::remove(dir.Path() / "rom.vhd");
    }
}

// A path that is no file to read, or no place for a file to write, is told
// in the system's words after the path, as cat tells it; nothing is written.
TEST_F(CliShell, PathsAreRefusedInTheSystemsWords)
{
    WriteFile(dir / "in.hex", Record(0, {1}) + "\n");
    WriteFile(dir / "secret.hex", Record(0, {1}) + "\n");
    ASSERT_EQ(Sh("mkdir sub && mkfifo fifo.hex && chmod 000 secret.hex").Exit, 0);
    // Root reads any file: the unreadable one is read as nobody.
    const bool root = ::geteuid() == 0;
    if (root && Sh("command -v setpriv").Exit != 0) GTEST_SKIP() << "root without setpriv";
    const std::string asUser = root ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    struct TRow {
        std::string Args;
        std::string Err;
    };
    const TRow rows[] = {
        {"none.hex rom.vhd", "none.hex: No such file or directory"},
        {"no/such.hex rom.vhd", "no/such.hex: No such file or directory"},
        {"sub rom.vhd", "sub: Is a directory"},
        {"/dev/zero rom.vhd", "/dev/zero: Not a regular file"},
        {"fifo.hex rom.vhd", "fifo.hex: Not a regular file"},
        {"secret.hex rom.vhd", "secret.hex: Permission denied"},
        {"in.hex sub", "sub: Is a directory"},
        {"in.hex sub/", "sub/: Is a directory"},
        {"--entity rom in.hex /dev/null", "/dev/null: Not a regular file"},
        {"in.hex /dev/null", "/dev/null: Not a regular file"},
        {"--format mem in.hex /dev/null", "/dev/null: Not a regular file"},
        // The input first, as the run reads it first.
        {"none.hex sub", "none.hex: No such file or directory"},
    };
    for (const TRow& row : rows) {
        const TCliRun run = Sh(asUser + "\"$CLI\" " + row.Args);
        EXPECT_EQ(run.Exit, 1) << row.Args;
        EXPECT_EQ(run.Out, "") << row.Args;
        EXPECT_EQ(run.Err, "romwright-cli: " + row.Err + "\n") << row.Args;
        EXPECT_FALSE(Exists("rom.vhd")) << row.Args;
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path() / "sub"));
}

// -q and --quiet: nothing on stdout when the file is written; a message on
// stderr all the same.
TEST_F(CliShell, QuietPrintsNothingWhenAFileIsWritten)
{
    WriteFile(dir / "in.hex", Record(0, {1, 2}) + "\n");
    WriteFile(dir / "big.hex", Record(0, {0}) + "\n" + Record(0x80, {1}) + "\n");
    const TCliRun loud = Sh("\"$CLI\" in.hex loud.vhd");
    EXPECT_EQ(loud.Out, "Done! Max used addr is 1 (dec), memory size is 128 bytes.\n");
    for (const char* quiet : {"-q", "--quiet"}) {
        const TCliRun run = Sh("\"$CLI\" " + std::string(quiet) + " in.hex rom.vhd");
        EXPECT_EQ(run.Exit, 0) << quiet;
        EXPECT_EQ(run.Out, "") << quiet;
        EXPECT_EQ(run.Err, "") << quiet;
        EXPECT_EQ(ReadFile(dir / "rom.vhd"), Replaced(ReadFile(dir / "loud.vhd"), "loud", "rom")) << quiet;
        // Unchanged: left alone, and still nothing on stdout.
        EXPECT_EQ(Sh("\"$CLI\" in.hex rom.vhd " + std::string(quiet)).Out, "") << quiet;
        const TCliRun failed = Sh("\"$CLI\" " + std::string(quiet) + " --size 128 big.hex rom.vhd");
        EXPECT_EQ(failed.Exit, 1);
        EXPECT_EQ(failed.Out, "");
        EXPECT_EQ(failed.Err, "romwright-cli: Memory size 128 bytes is too small. Max addr is 128.\n");
    }
}

// Without --input, S-records and an ELF are read as such, from a file or a
// pipe; --input ihex reads them as Intel HEX all the same.
TEST_F(CliShell, InputFormatFromTheFirstBytes)
{
    WriteFile(dir / "fw.srec", "S1060010010203E3\n");
    WriteFile(dir / "blank.srec", "\r\n\n  \nS1060010010203E3\n");
    WriteFile(dir / "bom.srec", "\xEF\xBB\xBF" "S1060010010203E3\n"); // as Windows editors save it
    // ELF32 little-endian, one loadable segment: the same bytes at 0x10.
    std::string elf(84, '\0');
    elf.replace(0, 7, "\x7F" "ELF\x01\x01\x01");
    elf[28] = 52;      // e_phoff
    elf[42] = 32;      // e_phentsize
    elf[44] = 1;       // e_phnum
    elf[52] = 1;       // p_type PT_LOAD
    elf[56] = 84;      // p_offset
    elf[64] = 0x10;    // p_paddr
    elf[68] = 3;       // p_filesz
    elf[72] = 3;       // p_memsz
    WriteFile(dir / "fw.elf", elf + "\x01\x02\x03");
    ASSERT_EQ(Sh("\"$CLI\" --input srec fw.srec want.vhd").Exit, 0);
    const std::string done = "Done! Max used addr is 18 (dec), memory size is 128 bytes.\n";
    for (const std::string script : {"\"$CLI\" fw.srec rom.vhd", "cat fw.srec | \"$CLI\" - rom.vhd",
                                     "\"$CLI\" blank.srec rom.vhd", "\"$CLI\" --strict bom.srec rom.vhd",
                                     "\"$CLI\" fw.elf rom.vhd", "cat fw.elf | \"$CLI\" - rom.vhd"}) {
        const TCliRun run = Sh(script);
        EXPECT_EQ(run.Out, done) << script << run.Err;
        EXPECT_EQ(ReadFile(dir / "rom.vhd"), Replaced(ReadFile(dir / "want.vhd"), "want", "rom")) << script;
    }
    // --input still decides: S-records read as Intel HEX give none of their
    // bytes, with a warning.
    const TCliRun asked = Sh("\"$CLI\" --input ihex fw.srec rom.vhd");
    ASSERT_EQ(asked.Exit, 0);
    EXPECT_EQ(asked.Err, "romwright-cli: warning: fw.srec: it begins as S-records do, but ihex input reads its lines by "
                         "position: --input srec reads it\n");
    EXPECT_NE(ReadFile(dir / "rom.vhd"), Replaced(ReadFile(dir / "want.vhd"), "want", "rom"));
}

// INPUT - reads standard input: a pipe, or a redirected file from where it
// stands; the bytes written are those the file itself gives.
TEST_F(CliShell, DashReadsStandardInput)
{
    std::string hex;
    for (int k = 0; k < 20000; ++k) {
        const int address = k * 16 % 0x8000;
        std::vector<unsigned char> data(16);
        for (int i = 0; i < 16; ++i) data[i] = static_cast<unsigned char>(address / 16 + i);
        hex += Record(address, data) + "\r\n";
    }
    hex += ":00000001FF\r\n";
    WriteFile(dir / "in.hex", hex);
    ASSERT_GT(hex.size(), 256u * 1024); // more than a pipe holds, and than the run's read block
    ASSERT_EQ(Sh("\"$CLI\" --size 32k in.hex want.vhd").Exit, 0);
    const std::string want = ReadFile(dir / "want.vhd");

    for (const std::string script : {"cat in.hex | \"$CLI\" --size 32k - rom.vhd",
                                     "\"$CLI\" --size 32k - rom.vhd <in.hex",
                                     "\"$CLI\" --size 32k --strict -- - rom.vhd <in.hex"}) {
        std::filesystem::remove(dir.Path() / "rom.vhd");
        const TCliRun run = Sh(script);
        EXPECT_EQ(run.Exit, 0) << script << run.Err;
        EXPECT_EQ(run.Out, "Done! Max used addr is 32767 (dec), memory size is 32768 bytes.\n") << script;
        EXPECT_EQ(run.Err, "") << script;
        const std::string text = Replaced(ReadFile(dir / "rom.vhd"), "rom", "want");
        EXPECT_EQ(text, want) << script;
    }

    // A redirected file read from where the shell left it: the lines count
    // from there.
    WriteFile(dir / "skip.hex", "not a record\n" + Record(0, {1}) + "\n:0G00000041BE\n");
    const TCliRun skipped = Sh("{ read -r first; \"$CLI\" --strict - rom.vhd; } <skip.hex");
    EXPECT_EQ(skipped.Err, "romwright-cli: <stdin>:2: 'G' at position 3 is not a hexadecimal digit\n");
    EXPECT_EQ(skipped.Exit, 1);

    // A file named "-" is reached as ./-; "-" itself is not it.
    WriteFile(dir / "-", Record(0, {9}) + "\n");
    const TCliRun named = Sh("\"$CLI\" ./- rom.vhd");
    EXPECT_EQ(named.Out, "Done! Max used addr is 0 (dec), memory size is 128 bytes.\n") << named.Err;
    const TCliRun empty = Sh("\"$CLI\" - rom.vhd");
    EXPECT_EQ(empty.Err, "romwright-cli: <stdin>: no data records\n"); // /dev/null: nothing to read
    EXPECT_EQ(ReadFile(dir / "-"), Record(0, {9}) + "\n");

    // The output may be the file standard input comes from: it is replaced.
    WriteFile(dir / "rom.hex", Record(0, {1}) + "\n");
    EXPECT_EQ(Sh("\"$CLI\" -q --format vhdl - rom.hex <rom.hex").Exit, 0);
    EXPECT_NE(ReadFile(dir / "rom.hex").find("entity rom is"), std::string::npos);
}

// OUTPUT - writes the text to standard output, byte for byte and nothing
// else: no result line, no file, not even one named "-".
TEST_F(CliShell, DashWritesStandardOutput)
{
    WriteFile(dir / "in.hex", Record(0, {1, 2, 3}) + "\r\n" + Record(0x40, {0x0A, 0x0D}) + "\n");
    // The file's name gives the design's; on stdout --entity does.
    struct TRow {
        std::string Options;
        std::string File;
        bool Named;
    };
    const TRow rows[] = {
        {"", "rom.vhd", true},
        {"--style sync --size 1k", "rom.vhd", true},
        {"--format verilog", "rom.v", true},
        {"--format mem --width 16", "rom.mem", false},
        {"--format mif", "rom.mif", false},
        {"--format coe --fill 0xFF", "rom.coe", false},
    };
    for (const TRow& row : rows) {
        ASSERT_EQ(Sh("\"$CLI\" " + row.Options + " in.hex " + row.File).Exit, 0) << row.Options;
        const std::string want = ReadFile(dir / row.File);
        const std::string options = row.Options + (row.Named ? " --entity rom" : "");

        // To a file, through a pipe, and from a pipe to a pipe.
        const TCliRun direct = Sh("\"$CLI\" " + options + " in.hex -");
        EXPECT_EQ(direct.Exit, 0) << row.Options;
        EXPECT_EQ(direct.Out, want) << row.Options;
        EXPECT_EQ(direct.Err, "") << row.Options;
        const TCliRun piped = Sh("{ \"$CLI\" " + options + " in.hex -; echo $? >status; } | cat");
        EXPECT_EQ(piped.Out, want) << row.Options;
        EXPECT_EQ(ReadFile(dir / "status"), "0\n") << row.Options;
        const TCliRun both = Sh("{ cat in.hex | \"$CLI\" -q " + options + " - -; echo $? >status; } | cat");
        EXPECT_EQ(both.Out, want) << row.Options;
        EXPECT_EQ(both.Err, "") << row.Options;
        EXPECT_EQ(ReadFile(dir / "status"), "0\n") << row.Options;
    }
    EXPECT_FALSE(Exists("-"));
    // A memory file's lines end in LF, on stdout too.
    const TCliRun mem = Sh("\"$CLI\" --format mem in.hex -");
    EXPECT_EQ(mem.Out.find('\r'), std::string::npos);
    EXPECT_EQ(mem.Out.substr(0, 9), "01\n02\n03\n");

    // Written each time (no unchanged-output test), and no file made.
    const auto files = [&] {
        return std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator());
    };
    const auto before = files();
    EXPECT_EQ(Sh("\"$CLI\" --format mem in.hex -").Out, mem.Out);
    EXPECT_EQ(files(), before);

    // /dev/stdout is written as - is: appended to what the shell appends to,
    // not put in the place of that file; through a pipe too.
    ASSERT_EQ(Sh("echo kept >log && \"$CLI\" --format mem in.hex /dev/stdout >>log").Exit, 0);
    EXPECT_EQ(ReadFile(dir / "log"), "kept\n" + mem.Out);
    EXPECT_EQ(Sh("\"$CLI\" --format mem in.hex /dev/stdout | cat").Out, mem.Out);
    // Closed, it is still no file to replace (the input may have its number).
    const std::string input = ReadFile(dir / "in.hex");
    EXPECT_EQ(Sh("\"$CLI\" --format mem in.hex /dev/stdout >&-").Exit, 1);
    EXPECT_EQ(ReadFile(dir / "in.hex"), input);

    // A failure writes nothing on stdout.
    WriteFile(dir / "big.hex", Record(0, {0}) + "\n" + Record(0x80, {1}) + "\n");
    const TCliRun failed = Sh("\"$CLI\" --format mem --size 128 big.hex -");
    EXPECT_EQ(failed.Exit, 1);
    EXPECT_EQ(failed.Out, "");
    EXPECT_EQ(failed.Err, "romwright-cli: Memory size 128 bytes is too small. Max addr is 128.\n");
}

// Without --size the data's own size is taken: the smallest named size that
// holds it, above them the next power of two.
TEST_F(CliShell, SizeComesFromTheDataByDefault)
{
    struct TRow {
        int Address;
        std::string Options;
        std::string Out;
    };
    const TRow rows[] = {
        {0x7F, "", "Done! Max used addr is 127 (dec), memory size is 128 bytes.\n"},
        {0x80, "", "Done! Max used addr is 128 (dec), memory size is 256 bytes.\n"},
        {0xFFFF, "", "Done! Max used addr is 65535 (dec), memory size is 65536 bytes.\n"},
        {0x80, "--format mem --width 64", "Done! Max used addr is 128 (dec), memory size is 256 bytes.\n"},
    };
    for (const TRow& row : rows) {
        WriteFile(dir / "in.hex", Record(row.Address, {7}) + "\n");
        const TCliRun run = Sh("\"$CLI\" " + row.Options + " in.hex rom.out");
        EXPECT_EQ(run.Exit, 0) << row.Address << run.Err;
        EXPECT_EQ(run.Out, row.Out);
        // The same as the size named.
        EXPECT_EQ(Sh("\"$CLI\" --size auto " + row.Options + " in.hex auto.out").Out, row.Out);
        EXPECT_EQ(ReadFile(dir / "rom.out"), Replaced(ReadFile(dir / "auto.out"), "auto", "rom"));
    }
}

// The pipe of the README and of the man page, run as written, with an image
// past 128 bytes: the memory file holds every word of the smallest size.
TEST_F(CliShell, DocumentedPipeRunsAsWritten)
{
#ifndef ROMWRIGHT_SREC_CAT
    GTEST_SKIP() << "srec_cat not found";
#else
    std::string image;
    for (int a = 0; a < 300; ++a) image += static_cast<char>(a * 7 + 3);
    WriteFile(dir / "fw.bin", image);
    ASSERT_EQ(Sh(ShellQuoted(ROMWRIGHT_SREC_CAT) + " fw.bin -binary -o firmware.srec").Exit, 0);
    image.resize(512, '\0');

    const std::string source = std::string(ROMWRIGHT_TEST_DATA) + "/../../";
    for (const std::string doc : {"README.md", "docs/man/romwright-cli.1"}) {
        const std::string text = ReadFile(source + doc);
        const std::size_t at = text.find("srec_cat firmware.srec");
        ASSERT_NE(at, std::string::npos) << doc;
        // As the man page shows it, less roff's escapes.
        const std::string line = Replaced(text.substr(at, text.find('\n', at) - at), "\\-", "-");
        ASSERT_NE(line.find("| romwright-cli "), std::string::npos) << line;
        const int width = line.find("--width 16") != std::string::npos ? 16 : 8;

        std::filesystem::remove(dir.Path() / "rom.mem");
        const TCliRun run = Sh("PATH=\"$(dirname \"$CLI\")\":\"$PATH\"; " + line);
        EXPECT_EQ(run.Exit, 0) << line;
        EXPECT_EQ(run.Err.find("romwright-cli"), std::string::npos) << run.Err;
        // Little endian: a word's lowest byte last in its digits.
        std::string want;
        for (std::size_t w = 0; w < image.size(); w += width / 8) {
            for (int k = width / 8 - 1; k >= 0; --k) {
                char digits[3];
                std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned char>(image[w + k]));
                want += digits;
            }
            want += "\n";
        }
        EXPECT_EQ(ReadFile(dir / "rom.mem"), want) << line;
    }
#endif
}

// Several inputs go into one ROM as srec_cat merges them; an address two
// inputs give two values stops the run naming where each value came from.
TEST_F(CliShell, SeveralInputsMergeIntoOneRom)
{
#ifndef ROMWRIGHT_SREC_CAT
    GTEST_SKIP() << "srec_cat not found";
#else
    const std::string end = ":00000001FF\n";
    WriteFile(dir / "boot.hex", Record(0, {1, 2, 3}) + "\n" + Record(8, {9}) + "\n" + end);
    WriteFile(dir / "app.srec", "S1060010AABBCCB8\nS9030000FC\n");
    // clash.hex gives 0x10 the value app.srec gives it, which is no clash, and 8 another.
    WriteFile(dir / "clash.hex", Record(0x10, {0xAA}) + "\n" + Record(8, {4}) + "\n" + end);
    ASSERT_EQ(Sh(ShellQuoted(ROMWRIGHT_SREC_CAT) + " boot.hex -intel app.srec -o merged.hex -intel").Exit, 0);
    // A memory file lists the words by address, as srec_cat's merge does.
    ASSERT_EQ(Sh("\"$CLI\" --format mem merged.hex want.mem").Exit, 0);
    const std::string want = ReadFile(dir / "want.mem");
    for (const std::string script : {"\"$CLI\" --format mem boot.hex app.srec rom.mem",
                                     "cat app.srec | \"$CLI\" --format mem boot.hex - rom.mem",
                                     "\"$CLI\" --format mem app.srec boot.hex rom.mem"}) {
        const TCliRun run = Sh(script);
        EXPECT_EQ(run.Out, "Done! Max used addr is 18 (dec), memory size is 128 bytes.\n") << script << run.Err;
        EXPECT_EQ(ReadFile(dir / "rom.mem"), want) << script;
    }
    const struct {
        std::string Script, Err;
    } clashes[] = {
        {"\"$CLI\" boot.hex app.srec clash.hex fail.vhd",
         "clash.hex:2: Address 8 has two values: 9 (boot.hex:2) and 4"},
        {"\"$CLI\" clash.hex app.srec boot.hex fail.vhd",
         "boot.hex:2: Address 8 has two values: 4 (clash.hex:2) and 9"},
        {"cat boot.hex | \"$CLI\" app.srec - clash.hex fail.vhd",
         "clash.hex:2: Address 8 has two values: 9 (<stdin>) and 4"},
        // Any problem names the input it is in.
        {"\"$CLI\" --base 0x10 app.srec boot.hex fail.vhd",
         "boot.hex:1: Address 0 (0x0) is below the base address 16 (0x10)"},
        // An input that gives nothing, as alone: an application whose build failed.
        {"printf ':00000001FF\\n' >none.hex && \"$CLI\" boot.hex none.hex fail.vhd", "none.hex: no data records"},
        {": >none.srec && \"$CLI\" --input srec none.srec app.srec fail.vhd", "none.srec: no data records"},
        {": | \"$CLI\" boot.hex - fail.vhd", "<stdin>: no data records"},
    };
    for (const auto& clash : clashes) {
        const TCliRun run = Sh(clash.Script);
        EXPECT_EQ(run.Exit, 1) << clash.Script;
        EXPECT_EQ(run.Err, "romwright-cli: " + clash.Err + "\n") << clash.Script;
        EXPECT_FALSE(Exists("fail.vhd")) << clash.Script;
    }
    // Equal values again are data all the same; --allow-empty takes an empty one.
    EXPECT_EQ(Sh("\"$CLI\" -q boot.hex boot.hex rom.vhd").Exit, 0);
    EXPECT_EQ(Sh("\"$CLI\" -q --allow-empty boot.hex none.hex rom.vhd").Exit, 0);
#endif
}

// --crop cuts one image into consecutive parts, each what srec_cat's -crop
// gives of it, and counts the bytes each part left out.
TEST_F(CliShell, CropCutsAnImageIntoParts)
{
#ifndef ROMWRIGHT_SREC_CAT
    GTEST_SKIP() << "srec_cat not found";
#else
    std::string image;
    for (int k = 0; k < 300; ++k) image += static_cast<char>(k * 7 + 1);
    WriteFile(dir / "fw.bin", image);
    ASSERT_EQ(Sh(ShellQuoted(ROMWRIGHT_SREC_CAT) + " fw.bin -binary -offset 0x100 -o fw.hex -intel").Exit, 0);
    const struct {
        int Base;
        std::string Done;
    } parts[] = {
        {0x100, "Done! Max used addr is 127 (dec), memory size is 128 bytes. 172 bytes outside the ROM were left out.\n"},
        {0x180, "Done! Max used addr is 127 (dec), memory size is 128 bytes. 172 bytes outside the ROM were left out.\n"},
        {0x200, "Done! Max used addr is 43 (dec), memory size is 128 bytes. 256 bytes outside the ROM were left out.\n"},
    };
    for (const auto& part : parts) {
        const std::string base = std::to_string(part.Base), end = std::to_string(part.Base + 128);
        ASSERT_EQ(Sh(ShellQuoted(ROMWRIGHT_SREC_CAT) + " fw.hex -intel -crop " + base + " " + end + " -offset -" + base +
                     " -o want.hex -intel && \"$CLI\" -q --format mem --size 128 want.hex want.mem")
                      .Exit,
                  0);
        for (const std::string input : {"fw.hex", "--input binary --load 0x100 fw.bin"}) {
            const TCliRun run = Sh("\"$CLI\" --crop --format mem --size 128 --base " + base + " " + input + " part.mem");
            EXPECT_EQ(run.Out, part.Done) << input << run.Err;
            EXPECT_EQ(ReadFile(dir / "part.mem"), ReadFile(dir / "want.mem")) << input << " " << base;
        }
    }
    // Without --crop the same runs are refused, as ever.
    EXPECT_EQ(Sh("\"$CLI\" --format mem --size 128 --base 0x180 fw.hex part.mem").Exit, 1);
    const TCliRun none = Sh("\"$CLI\" --crop --format mem fw.hex all.mem");
    EXPECT_EQ(none.Out, "Done! Max used addr is 555 (dec), memory size is 1024 bytes. 0 bytes outside the ROM were left out.\n");
    // A window that all the data misses would be a ROM of fill alone.
    const TCliRun past = Sh("\"$CLI\" --crop --format mem --size 128 --base 0x1000 fw.hex past.mem");
    EXPECT_EQ(past.Exit, 1);
    EXPECT_EQ(past.Err, "romwright-cli: No data falls within the ROM: all 300 bytes of the input lie outside it.\n"
                        "romwright-cli: note: the data starts at 0x100: try --base 0x100\n");
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "past.mem"));
    EXPECT_EQ(Sh("\"$CLI\" --crop --allow-empty --format mem --size 128 --base 0x1000 fw.hex past.mem").Out,
              "Done! Max used addr is 0 (dec), memory size is 128 bytes. 300 bytes outside the ROM were left out.\n");
#endif
}

// Every format reads into one 32-bit input space: data past its top goes on
// at 0, as srec_cat reads it.
TEST_F(CliShell, DataPastTheTopGoesOnAtZero)
{
#ifndef ROMWRIGHT_SREC_CAT
    GTEST_SKIP() << "srec_cat not found";
#else
    std::string bytes;
    for (int k = 0; k < 16; ++k) bytes += static_cast<char>(k + 1);
    WriteFile(dir / "top.bin", bytes);
    const std::string srecCat = ShellQuoted(ROMWRIGHT_SREC_CAT);
    ASSERT_EQ(Sh(srecCat + " top.bin -binary -offset 0xFFFFFFF8 -o top.srec -address-length=4 && " + srecCat +
                 " top.srec -crop 0 16 -o want.hex -intel && \"$CLI\" -q --format mem --size 16 want.hex want.mem")
                  .Exit,
              0);
    WriteFile(dir / "top.hex", ":02000004FFFFFC\n" + Record(0xFFF8, std::vector<unsigned char>(bytes.begin(), bytes.end())) +
                                   "\n:00000001FF\n");
    for (const std::string input : {"--extended top.hex", "top.srec", "--input binary --load 0xFFFFFFF8 top.bin"}) {
        const TCliRun run = Sh("\"$CLI\" --crop --format mem --size 16 " + input + " rom.mem");
        EXPECT_EQ(run.Out, "Done! Max used addr is 7 (dec), memory size is 16 bytes. 8 bytes outside the ROM were left out.\n")
            << input << run.Err;
        EXPECT_EQ(ReadFile(dir / "rom.mem"), ReadFile(dir / "want.mem")) << input;
    }
#endif
}

// Without --extended, data that extended records put in several 64 KiB pages
// shares one: written, but warned of. Records of one page alone are the
// window's reading, warned of only when a run fails (see above).
TEST_F(CliShell, PagesFoldedWithoutExtendedAreWarned)
{
    const auto upper = [](std::vector<unsigned char> value, int type) { return test::HexRecord(0, value, type) + "\n"; };
    WriteFile(dir / "pages.hex", upper({0x08, 0x00}, 4) + Record(0, {1}) + "\n" + upper({0x08, 0x01}, 4) +
                                     Record(0xF800, {2}) + "\n:00000001FF\n");
    WriteFile(dir / "page.hex", upper({0x08, 0x00}, 4) + Record(0, {1}) + "\n" + upper({0x08, 0x00}, 4) +
                                    Record(0xF800, {2}) + "\n:00000001FF\n");
    // A record with no data after it moves nothing.
    WriteFile(dir / "last.hex", upper({0x00, 0x00}, 4) + Record(0, {1}) + "\n" + upper({0x08, 0x00}, 4) +
                                    ":00000001FF\n");
    const TCliRun folded = Sh("\"$CLI\" --format mem pages.hex rom.mem");
    EXPECT_EQ(folded.Exit, 0);
    EXPECT_EQ(folded.Err, "romwright-cli: warning: pages.hex: its extended linear address records (04) give different "
                          "upper addresses, and without them its data shares one 64 KiB: --extended keeps the pages "
                          "apart\n");
    for (const std::string quiet : {"--format mem page.hex rom.mem", "--format mem last.hex rom.mem",
                                    "--format mem --extended --base 0x08000000 pages.hex rom.mem",
                                    "--format mem --strict --extended --base 0x08000000 pages.hex rom.mem"}) {
        const TCliRun run = Sh("\"$CLI\" " + quiet);
        EXPECT_EQ(run.Exit, 0) << quiet;
        EXPECT_EQ(run.Err, "") << quiet;
    }
}

// The lenient reading takes a record's data up to its checksum, whatever its
// byte count says; a record whose count disagrees, as one cut short does, is
// written but warned of, in both formats.
TEST_F(CliShell, RecordsCutShortAreWarned)
{
    std::vector<unsigned char> bytes(16);
    for (int k = 0; k < 16; ++k) bytes[k] = static_cast<unsigned char>(k);
    const std::string sixteen = test::HexRecord(0, bytes) + "\n";
    WriteFile(dir / "cut.hex", sixteen + ":10001000101112131415161718191A1B1C1D1E1F6\n:10002000101112131415\n");
    WriteFile(dir / "one.hex", sixteen + ":10001000101112131415\n");
    WriteFile(dir / "cut.srec", "S1130000000102030405060708090A0B0C0D0E0F74\nS1130010AABB\n");
    const std::string tail = " another number of bytes than their byte counts say, as a record cut short does; "
                             "--strict names the lines\n";
    const struct {
        std::string Script, Err;
    } rows[] = {
        {"\"$CLI\" cut.hex rom.vhd", "romwright-cli: warning: cut.hex: 2 data records hold" + tail},
        {"\"$CLI\" one.hex rom.vhd",
         "romwright-cli: warning: one.hex: 1 data record holds another number of bytes than its byte count says, as a "
         "record cut short does; --strict names the lines\n"},
        {"\"$CLI\" cut.srec rom.vhd",
         "romwright-cli: warning: cut.srec: 1 data record holds another number of bytes than its byte count says, as "
         "a record cut short does; --strict names the lines\n"},
    };
    for (const auto& row : rows) {
        const TCliRun run = Sh(row.Script);
        EXPECT_EQ(run.Exit, 0) << row.Script;
        EXPECT_EQ(run.Err, row.Err) << row.Script;
    }
    EXPECT_EQ(Sh("\"$CLI\" --strict one.hex rom.vhd").Err,
              "romwright-cli: one.hex:2: byte count 16 does not match the 5 data bytes on the line\n");
    // Records of any length whose counts agree, and blanks after them, are no cause.
    WriteFile(dir / "good.hex", sixteen + test::HexRecord(0x10, std::vector<unsigned char>(32, 7)) + "  \n" +
                                    test::HexRecord(0x30, std::vector<unsigned char>{1}) + "\n:00000001FF\n");
    const TCliRun good = Sh("\"$CLI\" good.hex rom.vhd");
    EXPECT_EQ(good.Exit, 0);
    EXPECT_EQ(good.Err, "");
}

// A strict reading ends Intel HEX and S-records by one set of rules: blank
// lines and a Ctrl-Z may follow the end record, a record may not. Intel HEX
// needs its end record; S-records may go without, as srec_cat writes them
// for an image with no start address.
TEST_F(CliShell, StrictEndRulesAreTheSameForBothFormats)
{
    const struct {
        std::string Name, Data, End;
    } formats[] = {
        {"fw.hex", ":0100000041BE\n", ":00000001FF"},
        {"fw.srec", "S104000041BA\n", "S9030000FC"},
    };
    const std::string ok = "Done! Max used addr is 0 (dec), memory size is 128 bytes.\n";
    const std::string endName[] = {"end-of-file record", "termination record"};
    for (int f = 0; f < 2; ++f) {
        const auto& format = formats[f];
        const struct {
            std::string Text, Out, Err;
        } rows[] = {
            {format.Data + format.End + "\n", ok, ""},
            {format.Data + format.End + "\n\n \t\n", ok, ""},
            {format.Data + format.End + "\n\x1A", ok, ""},
            {format.Data + format.End + "\r\n\x1A" "garbage", ok, ""},
            {format.Data, f == 0 ? "" : ok, f == 0 ? "romwright-cli: " + format.Name + ":1: no " + endName[f] + "\n" : ""},
            {format.Data + format.End + "\n" + format.Data, "",
             "romwright-cli: " + format.Name + ":3: a record after the " + endName[f] + "\n"},
            {format.Data + format.End + "\n" + format.End + "\n", "",
             "romwright-cli: " + format.Name + ":3: a second " + endName[f] + "\n"},
        };
        for (const auto& row : rows) {
            WriteFile(dir / format.Name, row.Text);
            const TCliRun run = Sh("\"$CLI\" --strict " + format.Name + " rom.vhd");
            EXPECT_EQ(run.Out, row.Out) << row.Text;
            EXPECT_EQ(run.Err, row.Err) << row.Text;
        }
    }
}
