// The conversion where Windows rules apply: both separators, a drive
// letter, and the system's own reasons for refusing an output.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "conversion_test.hpp"
#include "romwright/conversion.hpp"
#include "temp_dir.hpp"

using namespace romwright;
using test::Conversion;
using test::ReadFile;
using test::TRun;
using test::WriteFile;

namespace romwright::test {

void ExpectEntityNamesAfterTheSystemsSeparators()
{
    for (const char* path : {"C:\\designs\\rom.vhd", "C:/designs/rom.vhd", "sub/rom.vhd", "C:rom.vhd", "a\\b/rom.vhd"})
        EXPECT_EQ(ExtractEntityName(path), "rom") << path;
}

// A symbolic link needs a privilege here.
void LinkTo(const std::string& target, const std::string& link) { std::filesystem::create_hard_link(target, link); }

} // namespace romwright::test

TEST_F(Conversion, OutputThatCannotBeCreated)
{
    WriteFile(dir / "in.hex", ":0100000041BE\n");
    std::filesystem::create_directory(dir / "outdir.vhd");
    WriteFile(dir / "file", "x");
    // The system's reasons differ between Windows versions and Wine; the
    // message around them does not. A read-only file is refused as well.
    WriteFile(dir / "locked.vhd", "old");
    std::filesystem::permissions(dir / "locked.vhd", std::filesystem::perms::owner_read);
    for (const char* name : {"no\\such\\rom.vhd", "file\\rom.vhd", "outdir.vhd", "locked.vhd"}) {
        const TRun run = Run(":0100000041BE\n", 0, name);
        EXPECT_EQ(run.Result.Outcome, TRunOutcome::Error) << name;
        const std::string head = "Cannot create file \"" + dir / name + "\". ";
        ASSERT_TRUE(run.Result.Text.starts_with(head)) << run.Result.Text;
        const std::string reason = run.Result.Text.substr(head.size());
        EXPECT_TRUE(!reason.empty() && reason.back() != '.' && reason.back() != ' ' && reason.back() != '\n')
            << run.Result.Text;
    }
    EXPECT_EQ(ReadFile(dir / "locked.vhd"), "old");
    std::filesystem::permissions(dir / "locked.vhd", std::filesystem::perms::all);
    std::filesystem::remove(dir / "locked.vhd");
    ExpectOnlyFiles({"in.hex", "outdir.vhd", "file"});
}

TEST_F(Conversion, ReplacesTheOutputKeepingModeAndLinks)
{
    GTEST_SKIP() << "POSIX file modes; symbolic links need a privilege on Windows";
}

TEST_F(Conversion, InputThatIsNoRegularFileDoesNotHang)
{
    GTEST_SKIP() << "FIFOs and /dev/zero are POSIX";
}
