// romwright-cli --format verilog as a build flow runs it: the files it
// writes, the line it prints and what it refuses.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "hex_record.hpp"
#include "shell.hpp"
#include "temp_dir.hpp"

using romwright::test::ReadFile;
using romwright::test::ShellQuoted;
using romwright::test::WriteFile;

namespace {

class VerilogCli : public testing::Test {
protected:
    void SetUp() override
    {
        WriteFile(dir / "in.hex", romwright::test::HexRecord(2, std::vector<unsigned char>{0xAB, 0xCD}) + "\n");
    }

    int Run(std::vector<std::string> args)
    {
        std::string command = ShellQuoted(ROMWRIGHT_CLI);
        for (const auto& a : args) command += " " + ShellQuoted(a);
        command += " >" + ShellQuoted(dir / "stdout") + " 2>" + ShellQuoted(dir / "stderr") + " </dev/null";
        const int status = std::system(command.c_str());
        Out = ReadFile(dir / "stdout");
        Err = ReadFile(dir / "stderr");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    bool Exists(const std::string& name) const { return std::filesystem::exists(dir / name); }

    romwright::test::TTempDir dir;
    std::string Out, Err;
};

const std::string Done = "Done! Max used addr is 3 (dec), memory size is 128 bytes.";

} // namespace

TEST_F(VerilogCli, SyncWritesTheModuleAndItsMemoryFileAndSaysSo)
{
    ASSERT_EQ(Run({"--format", "verilog", "--style", "sync", "--width", "16", dir / "in.hex", dir / "boot.v"}), 0)
        << Err;
    EXPECT_EQ(Out, Done + " Memory file: \"" + dir / "boot.mem" + "\".\n");
    EXPECT_EQ(Err, "");
    const std::string text = ReadFile(dir / "boot.v");
    EXPECT_EQ(text.rfind("module boot #(\n    parameter INIT_FILE = \"boot.mem\"\n) (\n    input wire Clk,\n", 0), 0u)
        << text;
    EXPECT_NE(text.find("    initial $readmemh(INIT_FILE, mem);\n"), std::string::npos) << text;
    EXPECT_NE(text.find("    reg [15:0] mem [0:63];\n"), std::string::npos) << text;
    const std::string mem = ReadFile(dir / "boot.mem");
    EXPECT_EQ(mem.substr(0, 15), "0000\nCDAB\n0000\n");
    EXPECT_EQ(mem.size(), 64u * 5);
}

TEST_F(VerilogCli, CaseIsTheDefaultStyleAndWritesOneFile)
{
    ASSERT_EQ(Run({"--format=verilog", "--fill", "0xFF", dir / "in.hex", dir / "rom.v"}), 0) << Err;
    EXPECT_EQ(Out, Done + "\n");
    EXPECT_FALSE(Exists("rom.mem"));
    const std::string text = ReadFile(dir / "rom.v");
    EXPECT_EQ(text.rfind("module rom (\n    // The bits from 7 up", 0), 0u) << text;
    EXPECT_NE(text.find("        7'h02: MemData = 8'hAB;\n        7'h03: MemData = 8'hCD;\n"
                        "        default: MemData = 8'hFF;\n"),
              std::string::npos)
        << text;
}

TEST_F(VerilogCli, EntityNamesTheModule)
{
    for (const char* style : {"case", "sync"}) {
        ASSERT_EQ(Run({"--format", "verilog", "--style", style, "--entity", "Boot_Rom$2", dir / "in.hex",
                       dir / "x-y.v"}),
                  0)
            << Err;
        EXPECT_EQ(ReadFile(dir / "x-y.v").rfind("module Boot_Rom$2 ", 0), 0u) << style;
    }
    EXPECT_NE(ReadFile(dir / "x-y.v").find("parameter INIT_FILE = \"x-y.mem\"\n"), std::string::npos);
}

// Nothing is written, with the run's own texts.
TEST_F(VerilogCli, RefusedNamesAndPaths)
{
    // A name from the output path: nothing written (exit 1); one given with
    // --entity: a usage error (exit 2).
    struct TRow {
        std::vector<std::string> Options;
        std::string Output;
        int Exit;
        std::string Message;
    };
    const std::string usage = "; choose another\nTry 'romwright-cli --help'.";
    const std::string notIdentifier = "is not a Verilog identifier: a letter or _ first, then letters, digits, _ and $";
    const TRow rows[] = {
        {{}, "module.v", 1,
         "Module name \"module\" is a keyword of Verilog or SystemVerilog; choose another with --entity NAME"},
        {{"--style", "sync"}, "a.b.v", 1, "Module name \"a.b\" " + notIdentifier + "; choose another with --entity NAME"},
        {{"--entity", "9rom"}, "rom.v", 2, "--entity: Module name \"9rom\" " + notIdentifier + usage},
        {{"--style", "sync", "--entity", "mem"}, "rom.v", 2,
         "--entity: Module name \"mem\" is a name declared inside the module" + usage},
        {{"--entity", "MemData"}, "rom.v", 2,
         "--entity: Module name \"MemData\" is a name declared inside the module" + usage},
        // The memory file would be the output itself.
        {{"--style", "sync", "--entity", "rom"}, "rom.mem", 1,
         "The memory file \"" + dir / "rom.mem" + "\" would be the output file. Choose another output file name."},
    };
    for (const TRow& row : rows) {
        std::vector<std::string> args = {"--format", "verilog"};
        args.insert(args.end(), row.Options.begin(), row.Options.end());
        args.push_back(dir / "in.hex");
        args.push_back(dir / row.Output);
        EXPECT_EQ(Run(args), row.Exit) << row.Output;
        EXPECT_EQ(Out, "");
        EXPECT_EQ(Err, "romwright-cli: " + row.Message + "\n");
        EXPECT_FALSE(Exists(row.Output)) << row.Output;
        EXPECT_FALSE(Exists("rom.mem"));
    }
    EXPECT_EQ(Run({"--format", "verilog", "--style", "async", dir / "in.hex", dir / "rom.v"}), 2);
    EXPECT_EQ(Err.rfind("romwright-cli: --style", 0), 0u) << Err;
}
