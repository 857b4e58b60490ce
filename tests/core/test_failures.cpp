// Failures from outside: an input that changes under the run, inputs that
// are no HEX text. Each must end with a clear message and lose nothing. What
// only one system can do to a run (a full disk among it) is tested in
// test_failures_posix.cpp and test_failures_win32.cpp.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>

#include "romwright/conversion.hpp"
#include "run_seams.hpp"
#include "failures_test.hpp"
#include "in_child.hpp"
#include "temp_dir.hpp"

using namespace romwright;
using test::FileCount;
using test::InChild;
using test::ReadFile;
using test::WriteFile;

TEST(Failures, InputChangesAfterTheExistenceTest)
{
    test::TTempDir dir;
    std::optional<std::ofstream> writer; // another program writing the input
    const test::TInputChange rows[] = {
        {"vanishes", [](const std::string& p) { std::filesystem::remove(p); }, "The specified file was not found"},
        {"becomes a folder",
         [](const std::string& p) {
             std::filesystem::remove(p);
             std::filesystem::create_directory(p);
         },
         nullptr},
        test::SystemInputChange(writer),
    };
    test::OpenToAnyone(dir.Path());
    for (const auto& row : rows) {
        const std::string in = dir / "in.hex";
        std::filesystem::remove_all(in);
        WriteFile(in, ":0100000041BE\n");
        if (!test::HandToNobody(in)) ADD_FAILURE() << "chown";
        const std::string text = InChild([&] {
            if (!test::DropRootToNobody()) return std::string("setuid failed");
            detail::TRunTuning tuning;
            tuning.AfterExistenceTest = [&] { row.Change(in); };
            return detail::RunConversion(in, dir / "rom.vhd", TConversionOptions{}, tuning).Text;
        });
        writer.reset();
        EXPECT_EQ(text, row.Text ? std::string(row.Text) : "The file \"" + in + "\" is not a regular file") << row.Name;
        EXPECT_FALSE(std::filesystem::exists(dir / "rom.vhd")) << row.Name;
    }
}

TEST(Failures, InputsThatAreNoHexText)
{
    test::TTempDir dir;
    std::string random(64 * 1024, '\0');
    std::mt19937 generator(12345);
    for (char& c : random) c = static_cast<char>(generator());
    std::string utf16 = "\xFF\xFE";
    for (char c : std::string(":0100000041BE\r\n:00000001FF\r\n")) {
        utf16 += c;
        utf16 += '\0';
    }
    // One line of 100 MB: records run on without a line break.
    std::string longLine = ":00000000";
    longLine.reserve(100'000'020);
    while (longLine.size() < 100'000'000) longLine += "0123456789ABCDEF";
    longLine += "FF";
    std::string longBad = longLine;
    longBad[50'000'001] = 'x';

    struct TRow {
        const char* Name;
        const std::string& Bytes;
        std::string Text;
    };
    const std::string in = dir / "in.hex";
    const TRow rows[] = {
        {"random bytes", random, "The file \"" + in + "\" is not 8-bit text: it holds NUL bytes"},
        {"UTF-16", utf16, "The file \"" + in + "\" is not 8-bit text: it holds NUL bytes"},
        {"100 MB line", longLine, "Memory size 32768 bytes is too small. Max addr is 49999999."},
        {"100 MB line with a bad pair", longBad, "''$x9'' is not a valid integer value"},
    };
    WriteFile(dir / "rom.vhd", "previous output");
    for (const auto& row : rows) {
        WriteFile(in, row.Bytes);
        const TRunResult result = RunConversion(in, dir / "rom.vhd", 8);
        EXPECT_EQ(result.Text, row.Text) << row.Name;
        EXPECT_EQ(ReadFile(dir / "rom.vhd"), "previous output") << row.Name;
    }
    EXPECT_EQ(FileCount(dir.Path()), 2u);
}
