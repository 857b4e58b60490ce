#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "ini_test.hpp"
#include "ini_writes.hpp"
#include "system_line_end.hpp"
#include "temp_dir.hpp"

#include "romwright/app/ini_file.hpp"
#include "romwright/app/settings_path.hpp"
#include "romwright/errors.hpp"
#include "romwright/platform/user_folders.hpp"

namespace fs = std::filesystem;
using namespace romwright;

namespace {

constexpr std::int32_t Int32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t Int32Max = std::numeric_limits<std::int32_t>::max();

using test::Entries;
using test::IniFileTest;
using test::IniReplace;
using test::SystemLineEnd;
using test::ReadFile;
using test::WriteFile;
using test::WriteInteger;
using test::WriteString;

// --- Integer rules -----------------------------------------------------------

TEST(IniStrToInt, FollowsTheSettingsFileRules)
{
    const struct {
        const char* text;
        std::optional<std::int32_t> expected;
    } cases[] = {
        {"3", 3}, {"+3", 3}, {"0x3", 3}, {"0X3", 3}, {"$3", 3}, {"x3", 3}, {"X3", 3},
        {"   3", 3}, {"0003", 3}, {"8", 8}, {"9", 9}, {"-1", -1}, {"-5", -5}, {"0", 0},
        {"abc", {}}, {"3a", {}}, {"0x", {}}, {"$", {}}, {"x", {}}, {"", {}}, {"   ", {}},
        {"3 ", {}}, {"\t3", {}}, {"- 3", {}}, {"+-3", {}}, {"--3", {}}, {"$-3", {}},
        {"0x 3", {}}, {"3.0", {}}, {"0b1", {}}, {"$3g", {}},
        {"2147483647", Int32Max}, {"-2147483648", Int32Min},
        {"2147483648", {}}, {"-2147483649", {}}, {"99999999999999999999", {}},
        {"$FFFFFFFF", -1}, {"0xffffffff", -1}, {"$7fffffff", Int32Max}, {"$80000000", Int32Min},
        {"-$1", -1}, {"-$FFFFFFFF", 1}, {"-$80000000", Int32Min}, {"+$A", 10},
        {"$000000000001", 1}, {"$0FFFFFFFF", -1}, {"$100000000", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(IniStrToInt(c.text), c.expected) << '"' << c.text << '"';
}

TEST_F(IniFileTest, ReadIntegerGivesTheDefaultForTextThatDoesNotConvert)
{
    WriteFile(path, "[Layout]\nA=0x3\nB=3a\nC=\nD = -5 \n");
    EXPECT_EQ(TIniFile(path).ReadInteger("Layout", "A", 7), 3);
    EXPECT_EQ(TIniFile(path).ReadInteger("Layout", "B", 7), 7);
    EXPECT_EQ(TIniFile(path).ReadInteger("Layout", "C", 7), 7);
    EXPECT_EQ(TIniFile(path).ReadInteger("Layout", "D", 7), -5);
    EXPECT_EQ(TIniFile(path).ReadInteger("Layout", "Missing", 7), 7);
}

// --- Reading -----------------------------------------------------------------

TEST_F(IniFileTest, MissingFileSectionOrKeyGivesTheDefaultButAnEmptyValueIsEmpty)
{
    EXPECT_EQ(TIniFile(path).ReadString("Layout", "HexFileName", "dflt"), "dflt");
    EXPECT_EQ(TIniFile(path).ReadInteger("Layout", "MemorySize", 4), 4);

    WriteFile(path, "[Other]\nHexFileName=wrong section\n[Layout]\nHexFileName=\nMemorySize=\n");
    const TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("Layout", "HexFileName", "dflt"), "");
    EXPECT_EQ(ini.ReadString("Layout", "VHDLFileName", "dflt"), "dflt");
    EXPECT_EQ(ini.ReadString("Missing", "HexFileName", "dflt"), "dflt");
    EXPECT_EQ(ini.ReadInteger("Layout", "MemorySize", 4), 4);
}

TEST_F(IniFileTest, AFolderInPlaceOfTheFileReadsAsMissing)
{
    fs::create_directory(path);
    EXPECT_EQ(TIniFile(path).ReadString("Layout", "HexFileName", "dflt"), "dflt");
}

TEST_F(IniFileTest, LongValuesAreCutTo2047CharactersNeverInsideOne)
{
    TIniFile ini(path);
    const std::string ascii = std::string(2000, 'a') + std::string(1000, 'b');
    WriteString(ini, "Layout", "HexFileName", ascii);
    EXPECT_EQ(ini.ReadString("Layout", "HexFileName", ""), ascii.substr(0, IniMaxValueLength));
    WriteString(ini, "Layout", "HexFileName", ascii.substr(0, IniMaxValueLength));
    EXPECT_EQ(ini.ReadString("Layout", "HexFileName", ""), ascii.substr(0, IniMaxValueLength));

    std::string wide;
    for (int i = 0; i < 3000; ++i) wide += "\xC3\xA9"; // é
    WriteString(ini, "Layout", "HexFileName", wide);
    EXPECT_EQ(ini.ReadString("Layout", "HexFileName", ""), wide.substr(0, 2 * IniMaxValueLength));
}

TEST_F(IniFileTest, ReadsAHandWrittenFileOfTheSimpleForm)
{
    for (const std::string eol : {"\n", "\r\n"}) {
        for (const bool finalEol : {true, false}) {
            WriteFile(path, "[Layout]" + eol + "HexFileName=C:\\x\\a.hex" + eol +
                                 "VHDLFileName=C:\\new\\rom.vhd" + eol + "MemorySize=3" +
                                 (finalEol ? eol : ""));
            const TIniFile ini(path);
            SCOPED_TRACE(testing::Message() << "CR LF: " << (eol.size() == 2) << ", final: " << finalEol);
            EXPECT_EQ(ini.ReadString("Layout", "HexFileName", ""), "C:\\x\\a.hex");
            EXPECT_EQ(ini.ReadString("Layout", "VHDLFileName", ""), "C:\\new\\rom.vhd");
            EXPECT_EQ(ini.ReadInteger("Layout", "MemorySize", 0), 3);
        }
    }
}

TEST(IniLookup, AcceptsTheLooserFormsPeopleWriteByHand)
{
    const std::string text = "\xEF\xBB\xBF[ LAYOUT ]\r\n"
                             "; a comment = not a key\r\n"
                             "  hexfilename  =  C:\\a b.hex  \r\n"
                             "VhdlFileName=\"C:\\quoted.vhd\"\r\n"
                             "memorysize=\t8\t\r\n";
    EXPECT_EQ(IniLookup(text, "Layout", "HexFileName"), "C:\\a b.hex");
    EXPECT_EQ(IniLookup(text, "layout", "VHDLFileName"), "C:\\quoted.vhd");
    EXPECT_EQ(IniLookup(text, "Layout", "MemorySize"), "8");
    EXPECT_EQ(IniLookup(text, "Layout", "; a comment"), std::nullopt);
    EXPECT_EQ(IniLookup("HexFileName=outside any section\n", "Layout", "HexFileName"), std::nullopt);
}

TEST(IniLookup, TakesTheFirstOfDuplicateSectionsAndKeys)
{
    const std::string text = "[Layout]\nA=1\nA=2\n[Other]\nB=x\n[layout]\nA=3\nB=4\n";
    EXPECT_EQ(IniLookup(text, "Layout", "A"), "1");
    EXPECT_EQ(IniLookup(text, "Layout", "B"), "4");
}

// --- Writing -----------------------------------------------------------------

TEST_F(IniFileTest, ASaveFromNothingWritesTheSectionAndKeysInOrder)
{
    {
        TIniFile ini(path);
        WriteString(ini, "Layout", "HexFileName", "Select HEX File Name");
        WriteString(ini, "Layout", "VHDLFileName", "Set VHDL File Name");
        WriteInteger(ini, "Layout", "MemorySize", 0);
    }
    const std::string eol(SystemLineEnd);
    EXPECT_EQ(ReadFile(path), "[Layout]" + eol + "HexFileName=Select HEX File Name" + eol +
                                  "VHDLFileName=Set VHDL File Name" + eol + "MemorySize=0" + eol);

    TIniFile ini(path);
    WriteString(ini, "Layout", "HexFileName", "C:\\x\\a.hex");
    WriteString(ini, "Layout", "VHDLFileName", "C:\\x\\a.vhd");
    WriteInteger(ini, "Layout", "MemorySize", -1);
    EXPECT_EQ(ReadFile(path), "[Layout]" + eol + "HexFileName=C:\\x\\a.hex" + eol + "VHDLFileName=C:\\x\\a.vhd" + eol +
                                  "MemorySize=-1" + eol);
}

// A file that has line ends keeps them on every system: added lines take
// its first one, and every byte not written stays.
TEST_F(IniFileTest, AFilesOwnLineEndsWinOverTheSystems)
{
    for (const std::string eol : {"\n", "\r\n"}) {
        SCOPED_TRACE(eol.size());
        const std::string other = "[Other]" + eol + "a = 1 " + eol + eol;
        WriteFile(path, other + "[Layout]" + eol + "HexFileName=old");
        TIniFile(path).WriteStrings("Layout", {{"HexFileName", "new"}, {"MemorySize", "2"}});
        EXPECT_EQ(ReadFile(path), other + "[Layout]" + eol + "HexFileName=new" + eol + "MemorySize=2" + eol);
    }
}

TEST_F(IniFileTest, AWriteKeepsEverythingElseByteForByte)
{
    WriteFile(path, "; settings\r\n"
                     "[Other]\r\n"
                     "HexFileName=keep me\r\n"
                     "\r\n"
                     "[LAYOUT]\r\n"
                     "hexfilename = old value\r\n"
                     "Extra=1\r\n"
                     "\r\n"
                     "; about Tail\r\n"
                     "[Tail]\r\n"
                     "x=y");
    TIniFile ini(path);
    WriteString(ini, "Layout", "HexFileName", "new");
    WriteString(ini, "Layout", "VHDLFileName", "v");
    WriteInteger(ini, "Layout", "MemorySize", 5);
    EXPECT_EQ(ReadFile(path), "; settings\r\n"
                               "[Other]\r\n"
                               "HexFileName=keep me\r\n"
                               "\r\n"
                               "[LAYOUT]\r\n"
                               "hexfilename = new\r\n"
                               "Extra=1\r\n"
                               "VHDLFileName=v\r\n"
                               "MemorySize=5\r\n"
                               "\r\n"
                               "; about Tail\r\n"
                               "[Tail]\r\n"
                               "x=y");
}

TEST(IniReplace, PlacesKeysAndSections)
{
    const struct {
        const char* before;
        const char* section;
        const char* after;
    } cases[] = {
        {"", "Layout", "[Layout]\nK=v\n"},
        {"\xEF\xBB\xBF", "Layout", "\xEF\xBB\xBF[Layout]\nK=v\n"},
        {"[Other]\nk=1", "Layout", "[Other]\nk=1\n\n[Layout]\nK=v\n"},
        {"[Other]\r\nk=1\r\n\r\n", "Layout", "[Other]\r\nk=1\r\n\r\n[Layout]\r\nK=v\r\n"},
        {"[Layout]", "Layout", "[Layout]\nK=v\n"},
        {"[Other]\nk=1\n\r", "Layout", "[Other]\nk=1\n\r\n[Layout]\nK=v\n"},
        {"[Layout]\nA=1", "Layout", "[Layout]\nA=1\nK=v\n"},
        {"[Layout]\n\n[Next]\n", "Layout", "[Layout]\nK=v\n\n[Next]\n"},
        {"[Layout]\nA=1\n; trailing note\n\n", "Layout", "[Layout]\nA=1\nK=v\n; trailing note\n\n"},
        {"[Layout]\nk = old  \n", "Layout", "[Layout]\nk = v\n"},
        {"[Layout]\nK=\nA=1\n", "Layout", "[Layout]\nK=v\nA=1\n"},
        {"[Layout]\nK=1\nK=2\n", "Layout", "[Layout]\nK=v\nK=2\n"},
        {"[Layout]\nA=1\n[Layout]\nB=2\n", "Layout", "[Layout]\nA=1\nK=v\n[Layout]\nB=2\n"},
        {"[Layout]\nA=1\n[Layout]\nK=2\n", "Layout", "[Layout]\nA=1\n[Layout]\nK=v\n"},
        {"[Layout]\nA=1\n[Other]\nK=2\n", "Layout", "[Layout]\nA=1\nK=v\n[Other]\nK=2\n"},
        // Blank lines are passed over in bulk; a stray CR makes a line that is not blank.
        {"[Layout]\nA=1\n\r\r\n  \n[Next]\n", "Layout", "[Layout]\nA=1\n\r\r\nK=v\n  \n[Next]\n"},
        {" \t\r\n\n[Layout]\n \r\nA=1\n \t \n", "Layout", " \t\r\n\n[Layout]\n \r\nA=1\nK=v\r\n \t \n"},
        {"[Other]\nk=1\n  ", "Layout", "[Other]\nk=1\n  \n[Layout]\nK=v\n"},
        // Runs long enough to be passed over eight bytes a step, of either
        // line end, and a stray CR in the middle of one.
        {"[Layout]\nA=1\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\r\n\r\n\r\n\r\n\r\n\n\r\n\r\n\r\n\r\nB=2\n", "Layout",
         "[Layout]\nA=1\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\r\n\r\n\r\n\r\n\r\n\n\r\n\r\n\r\n\r\nB=2\nK=v\n"},
        {"[Layout]\nA=1\n\n\n\n\n\n\n\n\n\n\n\n\n\r\r\n\n\n\n\n\n\n\n\n\n\n\n\n[Next]\n", "Layout", "[Layout]\nA=1\n\n\n\n\n\n\n\n\n\n\n\n\n\r\r\nK=v\n\n\n\n\n\n\n\n\n\n\n\n\n[Next]\n"},
    };
    for (const auto& c : cases) {
        const std::string after = IniReplace(c.before, c.section, "K", "v");
        EXPECT_EQ(after, c.after) << "before: \"" << c.before << '"';
        EXPECT_EQ(IniLookup(after, c.section, "K"), "v");
    }
}

TEST(IniReplace, RefusesNamesThatWouldNotReadBack)
{
    for (const char* section : {"", " Layout", "Lay]out", "Lay\nout"})
        EXPECT_THROW(IniReplace("", section, "K", "v"), std::invalid_argument) << section;
    for (const char* key : {"", "K ", "K=1", ";K", "#K", "[K]", "K\r"})
        EXPECT_THROW(IniReplace("", "Layout", key, "v"), std::invalid_argument) << key;
}

// --- Stored form ---------------------------------------------------------------

TEST_F(IniFileTest, EveryValueRoundTripsWithoutAddingLines)
{
    const std::string values[] = {
        "C:\\designs\\rom.hex", "C:\\new\\rom.hex", "\\\\server\\share\\a.hex", "a\\nb", "a\\rb",
        "\\", "\\\\", "ends with \\", "line1\nline2", "a\r\nb", "\r", "\n", "\n\n",
        "\n[Layout]\nMemorySize=7", "x\\\nn", "  leading", "trailing  ", " ", "\t", " \t ",
        "a=b", "=", "[Layout]", ";comment", "#hash", "\"quoted\"", "\"", "\"\"", "\" x",
        "@", "@\"", "@\"x\"", "@\"a\nb\"", "@\"\\n\"", "", "ümlaut é 日本.hex", "\xFF\xFE\x80",
        std::string("nul\0inside", 10),
    };
    for (const std::string& value : values) {
        fs::remove(path);
        TIniFile ini(path);
        WriteString(ini, "Layout", "HexFileName", value);
        WriteString(ini, "Layout", "VHDLFileName", value);
        WriteInteger(ini, "Layout", "MemorySize", 3);
        WriteString(ini, "Layout", "HexFileName", value); // the replace path too

        const std::string bytes = ReadFile(path);
        EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 4) << bytes;
        // No CR but those of the line ends.
        EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\r'), SystemLineEnd.size() == 2 ? 4 : 0) << bytes;
        EXPECT_EQ(ini.ReadString("Layout", "HexFileName", "dflt"), value) << bytes;
        EXPECT_EQ(ini.ReadString("Layout", "VHDLFileName", "dflt"), value) << bytes;
        EXPECT_EQ(ini.ReadInteger("Layout", "MemorySize", 0), 3) << bytes;
    }
}

TEST(IniReplace, StoresPathsAsTypedAndEscapesOnlyWhereNeeded)
{
    const struct {
        const char* value;
        const char* stored;
    } cases[] = {
        {"C:\\designs\\rom.hex", "C:\\designs\\rom.hex"},
        {"/home/me/a b/rom.hex", "/home/me/a b/rom.hex"},
        {" C:\\a\\ ", "\" C:\\a\\ \""},
        {"\"q\"", "\"\"q\"\""},
        {"C:\\a\nb", "@\"C:\\\\a\\nb\""},
        {"@\"x", "@\"@\"x\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IniReplace("", "Layout", "K", c.value), std::string("[Layout]\nK=") + c.stored + "\n");
}

// --- The file on disk ----------------------------------------------------------

TEST_F(IniFileTest, AWriteThatCannotReplaceTheFileThrowsAndLeavesNothingBehind)
{
    fs::create_directory(path);
    WriteFile(dir / "romwright.ini/inside", "x");
    const std::string noFolder = dir / "missing/romwright.ini";
    for (const std::string& target : {path, noFolder}) {
        TIniFile ini(target);
        try {
            WriteString(ini, "Layout", "HexFileName", "a");
            ADD_FAILURE() << "no exception for " << target;
        } catch (const EIniFileException& e) {
            EXPECT_STREQ(e.what(), ("Unable to write to " + target).c_str());
        }
        EXPECT_THROW(WriteInteger(ini, "Layout", "MemorySize", 1), EIniFileException);
    }
    EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"romwright.ini"});
    EXPECT_EQ(ReadFile(dir / "romwright.ini/inside"), "x");
}

TEST_F(IniFileTest, AReadOnlyFileIsLeftUnchangedEvenInAWritableFolder)
{
    const std::string before = "[Layout]\nMemorySize=1\n";
    WriteFile(path, before);
    fs::permissions(path, fs::perms(0444));
    fs::permissions(dir.Path(), fs::perms::all);
    {
        test::TUnprivilegedUser user;
        if (!user.Ok()) GTEST_SKIP() << "cannot act as an unprivileged user";
        try {
            WriteInteger(TIniFile(path), "Layout", "MemorySize", 2);
            ADD_FAILURE() << "no exception";
        } catch (const EIniFileException& e) {
            EXPECT_STREQ(e.what(), ("Unable to write to " + path).c_str());
        }
    }
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"romwright.ini"});
}

// --- Settings path -------------------------------------------------------------

// The file beside the running executable (whose folder the build can write),
// by the system's rule for executable names.
TEST(IniFileName, IsTheRunningExecutablesOwnPathPlusIni)
{
    const std::string exe = ExecutablePath();
    EXPECT_TRUE(fs::path(exe).is_absolute()) << exe;
    EXPECT_TRUE(fs::equivalent(exe, testing::internal::GetArgvs().at(0))) << exe;
    EXPECT_EQ(GetIniFiles().Save, IniFileNameForExe(exe));
}

} // namespace

// The window's save: three keys in one replacement, the same text as three
// writes one after another (that none is saved when any part fails is a
// POSIX case: it needs a file-size limit).
TEST_F(IniFileTest, WriteStringsSavesEveryKeyOrNone)
{
    const TIniPair keys[] = {{"HexFileName", "in.hex"}, {"VHDLFileName", "out.vhd"}, {"MemorySize", "3"}};
    for (const char* before : {"", "[Layout]\nMemorySize=0\n", "[Other]\r\nx=1", "[layout]\nhexfilename = a \n; end\n\n",
                               "[Layout]\nA=1\n[Layout]\nVHDLFileName=b\n", "\n\n \r\n[Layout]\nMemorySize=1",
                               "[Layout]\r\nMemorySize=1\r"}) {
        std::string expected = before;
        for (const auto& [key, value] : keys) expected = IniReplace(expected, "Layout", key, value, SystemLineEnd);
        if (*before != '\0') WriteFile(path, before);
        TIniFile ini(path);
        ini.WriteStrings("Layout", keys);
        EXPECT_EQ(ReadFile(path), expected) << before;
        EXPECT_EQ(ini.ReadString("Layout", "VHDLFileName", ""), "out.vhd");
        fs::remove(path);
    }
}

// Millions of blank lines cost a scan, not memory per line.
TEST_F(IniFileTest, ABigFileReadsAndWritesWhole)
{
    std::string text = "; settings\n";
    for (int i = 0; i < 500'000; ++i) text += i % 2 ? "\r\n" : " \t\n";
    text += "[Layout]\nHexFileName=a.hex\n";
    text += std::string(3'000'000, '\n');
    WriteFile(path, text);
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("Layout", "HexFileName", ""), "a.hex");
    ini.WriteStrings("Layout", {{"HexFileName", "b.hex"}, {"MemorySize", "2"}});
    std::string expected = text;
    expected.replace(expected.find("a.hex"), 5, "b.hex\nMemorySize=2");
    EXPECT_TRUE(ReadFile(path) == expected);
    EXPECT_EQ(TIniFile(path).ReadInteger("Layout", "MemorySize", 0), 2);
}
