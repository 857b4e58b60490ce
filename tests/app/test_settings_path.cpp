// Where the settings live: beside the executable when an ordinary user can
// save them there and the program is not installed, else in the user's
// configuration folder. Root may write anywhere, so the cases run in a child
// that has dropped to uid 65534.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "romwright/app/form_logic.hpp"
#include "romwright/app/ini_file.hpp"
#include "romwright/app/settings_path.hpp"
#include "romwright/errors.hpp"
#include "in_child.hpp"
#include "ini_writes.hpp"
#include "temp_dir.hpp"
#include "test_view.hpp"

using namespace romwright;
using test::ReadFile;
using test::WriteInteger;
using test::WriteString;
using test::WriteFile;

namespace {

constexpr uid_t Nobody = 65534;

// Runs fn in a child as an ordinary user and gives back the lines it returns.
template <typename F>
std::vector<std::string> AsOrdinaryUser(F fn)
{
    const std::string text = test::InChild([&] {
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0))
            return std::string("setuid failed\n");
        std::string lines;
        for (const std::string& line : fn()) lines += line + "\n";
        return lines;
    });
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

mode_t ModeOf(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class Settings : public testing::Test {
protected:
    void SetUp() override { ::chmod(dir.Path().c_str(), 0777); }
    void TearDown() override
    {
        std::error_code ec;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Path(), ec))
            if (entry.is_directory()) ::chmod(entry.path().c_str(), 0777);
    }

    // A folder holding the executable and, when given a mode, its settings file.
    std::string ExeIn(const std::string& name, mode_t folderMode, std::optional<mode_t> iniMode)
    {
        const std::string folder = dir / name;
        std::filesystem::create_directory(folder);
        WriteFile(folder + "/romwright", "");
        if (iniMode) {
            WriteFile(folder + "/romwright.ini", "[Layout]\n");
            ::chmod((folder + "/romwright.ini").c_str(), *iniMode);
        }
        ::chmod(folder.c_str(), folderMode);
        return folder + "/romwright";
    }

    test::TTempDir dir;
};

} // namespace

TEST_F(Settings, BesideTheExecutableOnlyWhenASaveThereCanSucceed)
{
    struct TRow {
        const char* Name;
        mode_t FolderMode;
        std::optional<mode_t> IniMode;
        bool Beside;
    };
    const TRow rows[] = {
        {"own folder, no file yet", 0777, std::nullopt, true},
        {"own folder, writable file", 0777, 0666, true},
        {"own folder, read-only file", 0777, 0444, false},
        {"installed, no file", 0555, std::nullopt, false},
        // The save replaces the file through its folder, which refuses.
        {"installed, writable file", 0555, 0666, false},
    };
    const TUserFolders folders{"/xdg", "/home/u", ""};
    std::vector<std::string> exes, expected;
    for (const TRow& row : rows) {
        exes.push_back(ExeIn(row.Name, row.FolderMode, row.IniMode));
        expected.push_back(row.Beside ? exes.back() + ".ini" : "/xdg/romwright/romwright.ini");
    }
    exes.push_back(dir / "missing/romwright");
    expected.push_back("/xdg/romwright/romwright.ini");

    const auto got = AsOrdinaryUser([&] {
        std::vector<std::string> names;
        for (const std::string& exe : exes) names.push_back(GetIniFiles(exe, {}, folders).Save);
        return names;
    });
    ASSERT_EQ(got.size(), expected.size()) << (got.empty() ? "" : got[0]);
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(got[i], expected[i]) << exes[i];
}

TEST_F(Settings, UserConfigurationFolder)
{
    const std::string exe = ExeIn("installed", 0555, std::nullopt);
    struct TRow {
        TUserFolders Folders;
        std::string Ini;
    };
    const std::vector<TRow> rows = {
        {{"/xdg", "/home/u", ""}, "/xdg/romwright/romwright.ini"},
        {{"/xdg/", "/home/u", ""}, "/xdg/romwright/romwright.ini"},
        {{"", "/home/u", ""}, "/home/u/.config/romwright/romwright.ini"},
        {{"relative/xdg", "/home/u/", ""}, "/home/u/.config/romwright/romwright.ini"},
        // Nowhere of the user's: the file beside stays, and its save reports the failure.
        {{"", "", ""}, exe + ".ini"},
        {{"", "relative", ""}, exe + ".ini"},
    };
    const auto got = AsOrdinaryUser([&] {
        std::vector<std::string> names;
        for (const TRow& row : rows) names.push_back(GetIniFiles(exe, {}, row.Folders).Save);
        return names;
    });
    ASSERT_EQ(got.size(), rows.size()) << (got.empty() ? "" : got[0]);
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(got[i], rows[i].Ini) << i;
}

// The running program: this test's own folder belongs to whoever built it,
// and the environment names the user's folder.
TEST(SettingsOfThisProgram, FollowTheEnvironment)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as another user beside a folder it cannot write";
    const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    if ((ModeOf(std::filesystem::path(exe).parent_path().string()) & 0002) != 0)
        GTEST_SKIP() << "the build folder is writable by everyone";
    EXPECT_EQ(GetIniFiles().Save, exe + ".ini");

    const passwd* nobody = ::getpwuid(Nobody);
    ASSERT_NE(nobody, nullptr);
    const std::string nobodyHome = nobody->pw_dir;
    const auto got = AsOrdinaryUser([] {
        std::vector<std::string> names;
        ::setenv("XDG_CONFIG_HOME", "/xdg", 1);
        ::setenv("HOME", "/home/u", 1);
        names.push_back(GetIniFiles().Save);
        ::unsetenv("XDG_CONFIG_HOME");
        names.push_back(GetIniFiles().Save);
        ::unsetenv("HOME");
        names.push_back(GetIniFiles().Save);
        return names;
    });
    EXPECT_EQ(got, (std::vector<std::string>{"/xdg/romwright/romwright.ini", "/home/u/.config/romwright/romwright.ini",
                                             nobodyHome + "/.config/romwright/romwright.ini"}));
}

TEST_F(Settings, FirstSaveCreatesThePrivateFolder)
{
    const std::string exe = ExeIn("installed", 0555, std::nullopt);
    const std::string xdg = dir / "home/.config";
    const auto got = AsOrdinaryUser([&] {
        const std::string ini = GetIniFiles(exe, {}, {xdg, "", ""}).Save;
        TIniFile before(ini);
        try {
            WriteString(before, "Layout", "HexFileName", "/tmp/a.hex");
            return std::vector<std::string>{"wrote without its folder"};
        } catch (const EIniFileException&) {
        }
        EnsureIniFolder(ini);
        EnsureIniFolder(ini); // an existing folder is left as it is
        TIniFile settings(ini);
        WriteString(settings, "Layout", "HexFileName", "/tmp/a.hex");
        WriteInteger(settings, "Layout", "MemorySize", 3);
        return std::vector<std::string>{ini, TIniFile(ini).ReadString("Layout", "HexFileName", "")};
    });
    ASSERT_EQ(got.size(), 2u) << (got.empty() ? "" : got[0]);
    EXPECT_EQ(got[0], xdg + "/romwright/romwright.ini");
    EXPECT_EQ(got[1], "/tmp/a.hex");
    EXPECT_EQ(ReadFile(got[0]), "[Layout]\nHexFileName=/tmp/a.hex\nMemorySize=3\n");
    for (const std::string& folder : {dir / "home", xdg, xdg + "/romwright"}) EXPECT_EQ(ModeOf(folder), 0700u) << folder;
}

// An installed copy saves in the user's folder whoever runs it, root too,
// though its folder here would take the file; until the user's own file
// exists it reads the one beside it.
TEST_F(Settings, InstalledCopyNeverSavesBesideItself)
{
    const std::string exe = ExeIn("bin", 0777, 0666);
    const std::string bin = dir / "bin";
    const std::string linkToBin = dir / "bin-link";
    std::filesystem::create_directory_symlink(bin, linkToBin);
    const std::string other = dir / "other";
    std::filesystem::create_directory(other);
    const std::string xdg = dir / "xdg";
    const std::string beside = exe + ".ini";
    const std::string user = xdg + "/romwright/romwright.ini";
    struct TRow {
        const char* Name;
        std::vector<std::string> Bindirs;
        bool UserFileExists;
        TUserFolders Folders;
        std::string Load;
        std::string Save;
    };
    const TRow rows[] = {
        {"not installed", {other}, false, {xdg, "", ""}, beside, beside},
        {"no install folders named", {}, false, {xdg, "", ""}, beside, beside},
        {"installed", {bin}, false, {xdg, "", ""}, beside, user},
        {"installed, folder named with a slash", {bin + "/"}, false, {xdg, "", ""}, beside, user},
        {"installed, folder named through a link", {linkToBin}, false, {xdg, "", ""}, beside, user},
        {"installed, the second folder named", {"", other, bin}, false, {xdg, "", ""}, beside, user},
        {"installed, the user's file exists", {bin}, true, {xdg, "", ""}, user, user},
        {"installed, no user folder", {bin}, false, {"", "", ""}, beside, ""},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        std::filesystem::remove_all(xdg);
        if (row.UserFileExists) {
            std::filesystem::create_directories(xdg + "/romwright");
            WriteFile(user, "[Layout]\n");
        }
        const auto names = [&] {
            const TIniFiles files = GetIniFiles(exe, row.Bindirs, row.Folders);
            return std::vector<std::string>{files.Load, files.Save};
        };
        EXPECT_EQ(names(), (std::vector<std::string>{row.Load, row.Save})) << "as uid " << ::geteuid();
        EXPECT_EQ(AsOrdinaryUser(names), (std::vector<std::string>{row.Load, row.Save})) << "as uid 65534";
    }
}

// A settings file beside the program that cannot be saved there (read-only,
// or a link to nothing) is read until the user has a file of their own; the
// save goes to the user's folder and leaves the one beside as it was.
TEST_F(Settings, UnsavableFileBesideIsReadAndTheUsersFolderSaved)
{
    const std::string shared = "[Layout]\nHexFileName=/shared/in.hex\nMemorySize=4\n";
    const std::string readOnly = ExeIn("read-only", 0777, 0444);
    WriteFile(readOnly + ".ini", shared);
    ::chmod((readOnly + ".ini").c_str(), 0444);
    const std::string dangling = ExeIn("dangling", 0777, std::nullopt);
    const std::string nowhere = dir / "gone/romwright.ini";
    std::filesystem::create_symlink(nowhere, dangling + ".ini");

    struct TRow {
        const char* Name;
        std::string Exe;
        bool AsRoot;
        std::string ReadHex;
        std::string ReadIndex;
    };
    const TRow rows[] = {
        {"read-only file", readOnly, false, "/shared/in.hex", "4"},
        {"link to nothing", dangling, false, "Select HEX File Name", "0"},
        {"link to nothing, for root", dangling, true, "Select HEX File Name", "0"},
    };
    int runs = 0;
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        if (row.AsRoot && ::geteuid() != 0) continue;
        const std::string xdg = dir / ("xdg" + std::to_string(++runs));
        const auto startTwice = [&] {
            const TIniFiles files = GetIniFiles(row.Exe, {}, {xdg, "", ""});
            test::TTestView view;
            app::TFormLogic logic(view, files);
            logic.Run([&] { logic.FormCreate(); });
            std::vector<std::string> lines{files.Save, view.HexText, std::to_string(view.Index)};
            view.VhdlText = "/mine.vhd";
            logic.Run([&] { logic.FormClose(); });
            for (const test::TShownMessage& message : view.Messages) lines.push_back(message.Text);

            test::TTestView again;
            app::TFormLogic restarted(again, GetIniFiles(row.Exe, {}, {xdg, "", ""}));
            restarted.Run([&] { restarted.FormCreate(); });
            lines.push_back(again.HexText + " " + again.VhdlText + " " + std::to_string(again.Index));
            return lines;
        };
        const std::vector<std::string> got = row.AsRoot ? startTwice() : AsOrdinaryUser(startTwice);
        const std::string user = xdg + "/romwright/romwright.ini";
        EXPECT_EQ(got, (std::vector<std::string>{user, row.ReadHex, row.ReadIndex,
                                                 row.ReadHex + " /mine.vhd " + row.ReadIndex}));
        EXPECT_EQ(ReadFile(user), "[Layout]\nHexFileName=" + row.ReadHex + "\nVHDLFileName=/mine.vhd\nMemorySize=" +
                                      row.ReadIndex + "\n");
    }
    EXPECT_EQ(ReadFile(readOnly + ".ini"), shared);
    EXPECT_TRUE(std::filesystem::is_symlink(dangling + ".ini"));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(nowhere)));
}
