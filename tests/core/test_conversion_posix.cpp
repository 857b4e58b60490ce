// The conversion where POSIX rules apply: no separator but '/', symbolic
// links, file modes, FIFOs and devices.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "conversion_test.hpp"
#include "romwright/conversion.hpp"
#include "temp_dir.hpp"

using namespace romwright;
using test::Branch;
using test::Conversion;
using test::ReadFile;
using test::RomWith;
using test::TRun;
using test::WriteFile;

namespace romwright::test {

void ExpectEntityNamesAfterTheSystemsSeparators()
{
    EXPECT_EQ(ExtractEntityName("C:\\designs\\rom.vhd"), "C:\\designs\\rom"); // no separator on Linux
}

void LinkTo(const std::string& target, const std::string& link) { std::filesystem::create_symlink(target, link); }

} // namespace romwright::test

TEST_F(Conversion, OutputThatCannotBeCreated)
{
    WriteFile(dir / "in.hex", ":0100000041BE\n");
    std::filesystem::create_directory(dir / "outdir.vhd");
    WriteFile(dir / "file", "x");
    struct TRow {
        std::string Output;
        const char* Reason;
    };
    for (const auto& row : {TRow{dir / "no/such/rom.vhd", "No such file or directory"},
                            TRow{dir / "file/rom.vhd", "Not a directory"}, TRow{dir / "outdir.vhd", "Is a directory"}}) {
        const TRunResult result = RunConversion(dir / "in.hex", row.Output, 0);
        EXPECT_EQ(result.Outcome, TRunOutcome::Error);
        EXPECT_EQ(result.Text, "Cannot create file \"" + row.Output + "\". " + row.Reason);
    }
    ExpectOnlyFiles({"in.hex", "outdir.vhd", "file"});
}

TEST_F(Conversion, ReplacesTheOutputKeepingModeAndLinks)
{
    WriteFile(dir / "target.vhd", "old");
    ::chmod((dir / "target.vhd").c_str(), 0640);
    std::filesystem::create_symlink("target.vhd", dir / "rom.vhd");
    const TRun run = Run(":0100000041BE\n");
    EXPECT_EQ(run.Result.Outcome, TRunOutcome::Written);
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "rom.vhd"));
    EXPECT_EQ(ReadFile(dir / "target.vhd"), RomWith(Branch(0, 65)));
    struct stat st {};
    ASSERT_EQ(::stat((dir / "target.vhd").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // A link to a file not made yet makes that file.
    std::filesystem::create_symlink("fresh.vhd", dir / "boot.vhd");
    EXPECT_EQ(Run(":0100000041BE\n", 0, "boot.vhd").Result.Outcome, TRunOutcome::Written);
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "boot.vhd"));
    EXPECT_EQ(ReadFile(dir / "fresh.vhd"), RomWith(Branch(0, 65), 7, "boot"));
}

TEST_F(Conversion, InputThatIsNoRegularFileDoesNotHang)
{
    ASSERT_EQ(::mkfifo((dir / "fifo.hex").c_str(), 0600), 0);
    for (const std::string& in : {dir / "fifo.hex", std::string("/dev/zero")}) {
        const TRunResult result = RunConversion(in, dir / "rom.vhd", 0);
        EXPECT_EQ(result.Outcome, TRunOutcome::Error);
        EXPECT_EQ(result.Text, "The file \"" + in + "\" is not a regular file");
    }
}
