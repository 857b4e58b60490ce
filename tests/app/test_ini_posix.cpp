// The settings file where POSIX rules apply: file modes, symbolic links,
// user ids, a file-size limit and executables without an extension.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ini_test.hpp"
#include "ini_writes.hpp"
#include "temp_dir.hpp"

#include "romwright/app/ini_file.hpp"
#include "romwright/app/settings_path.hpp"
#include "romwright/errors.hpp"

namespace fs = std::filesystem;
using namespace romwright;

namespace romwright::test {

TUnprivilegedUser::TUnprivilegedUser() : wasRoot_(::geteuid() == 0) { dropped_ = !wasRoot_ || ::seteuid(65534) == 0; }

TUnprivilegedUser::~TUnprivilegedUser()
{
    if (wasRoot_ && dropped_ && ::seteuid(0) != 0) std::abort();
}

} // namespace romwright::test

namespace {

using test::Entries;
using test::IniFileTest;
using test::ReadFile;
using test::WriteFile;
using test::WriteInteger;

TEST_F(IniFileTest, AWriteKeepsPermissionsAndWritesThroughALink)
{
    const mode_t oldMask = ::umask(022);
    WriteInteger(TIniFile(path), "Layout", "MemorySize", 1);
    ::umask(oldMask);
    EXPECT_EQ(fs::status(path).permissions(), fs::perms(0644));

    fs::permissions(path, fs::perms(0640));
    WriteInteger(TIniFile(path), "Layout", "MemorySize", 2);
    EXPECT_EQ(fs::status(path).permissions(), fs::perms(0640));

    const std::string link = dir / "link.ini";
    fs::create_symlink(path, link);
    WriteInteger(TIniFile(link), "Layout", "MemorySize", 3);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadFile(path), "[Layout]\nMemorySize=3\n");
    EXPECT_EQ(Entries(dir.Path()), (std::vector<std::string>{"link.ini", "romwright.ini"}));
}

// A value too big for the file-size limit fails the save; the keys before
// it are not saved either.
TEST_F(IniFileTest, ASaveCutShortByTheFileSizeLimitSavesNoKey)
{
    const std::string before = "[Layout]\nHexFileName=old\n";
    WriteFile(path, before);
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        try {
            TIniFile(path).WriteStrings("Layout", {{"HexFileName", "new"}, {"VHDLFileName", std::string(8192, 'v')}});
        } catch (const EIniFileException& e) {
            ::_exit(std::string(e.what()) == "Unable to write to " + path ? 0 : 2);
        }
        ::_exit(1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"romwright.ini"});
}

// Executables carry no extension here: ".ini" goes after the whole name.
TEST(IniFileName, SitsBesideTheExecutable)
{
    EXPECT_EQ(IniFileNameForExe("/usr/bin/romwright"), "/usr/bin/romwright.ini");
    EXPECT_EQ(IniFileNameForExe("/opt/rom wright/app.exe"), "/opt/rom wright/app.exe.ini");
}

} // namespace
