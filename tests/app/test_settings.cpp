// The settings: loaded by FormCreate, saved by FormClose.
#include <gtest/gtest.h>

#include <filesystem>

#include "system_line_end.hpp"
#include "temp_dir.hpp"
#include "test_view.hpp"

namespace romwright::test {
namespace {

using app::TFormLogic;
using app::TMessageIcon;

class Settings : public testing::Test {
protected:
    TTempDir dir;
    const std::string ini = dir / "romwright.ini";
};

TEST_F(Settings, FirstStartShowsDefaultsAndCloseCreatesFile)
{
    TTestView view;
    TFormLogic logic(view, ini);
    logic.Run([&] { logic.FormCreate(); });
    EXPECT_EQ(view.HexText, "Select HEX File Name");
    EXPECT_EQ(view.VhdlText, "Set VHDL File Name");
    EXPECT_EQ(view.Index, 0);
    EXPECT_FALSE(std::filesystem::exists(ini)); // loading writes nothing

    logic.Run([&] { logic.FormClose(); });

    EXPECT_TRUE(view.Messages.empty());
    const std::string eol(SystemLineEnd); // a new file takes the system's line end
    EXPECT_EQ(ReadFile(ini), "[Layout]" + eol + "HexFileName=Select HEX File Name" + eol +
                                 "VHDLFileName=Set VHDL File Name" + eol + "MemorySize=0" + eol);
}

// A settings file in the user's configuration folder: the first save makes
// the folder.
TEST_F(Settings, FirstSaveCreatesMissingFolder)
{
    const std::string nested = dir / "config/romwright/romwright.ini";
    TTestView view;
    TFormLogic logic(view, nested);
    logic.Run([&] { logic.FormCreate(); });
    logic.Run([&] { logic.FormClose(); });

    EXPECT_TRUE(view.Messages.empty());
    EXPECT_NE(ReadFile(nested).find("MemorySize=0"), std::string::npos);
}

TEST_F(Settings, PathsAndIndexSurviveRestart)
{
    struct TRow {
        std::string Input;
        std::string Output;
        int Index;
    };
    const TRow rows[] = {
        {"/home/me/designs/boot.hex", "/home/me/designs/boot.vhd", 5},
        {"  /my designs/rom.hex ", " rom.vhd  ", 8},
        {"[Layout]", "MemorySize=7;x", 1},
        {"\"C:\\Entwürfe\\rom.hex\"", "/データ/rom.vhd", 0},
        {"", "", -1},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Input);
        {
            TTestView view;
            TFormLogic logic(view, ini);
            logic.Run([&] { logic.FormCreate(); });
            view.HexText = row.Input;
            view.VhdlText = row.Output;
            view.Index = row.Index;
            logic.Run([&] { logic.FormClose(); });
            EXPECT_TRUE(view.Messages.empty());
        }
        TTestView restarted;
        TFormLogic logic(restarted, ini);
        logic.Run([&] { logic.FormCreate(); });
        EXPECT_EQ(restarted.HexText, row.Input);
        EXPECT_EQ(restarted.VhdlText, row.Output);
        EXPECT_EQ(restarted.Index, row.Index);
    }
}

// The stored index goes to the list unclamped; none selected saves -1.
TEST_F(Settings, StoredIndexReachesListUnclamped)
{
    struct TRow {
        std::string Stored;
        int Shown;
        std::string Saved;
    };
    const TRow rows[] = {
        {"8", 8, "8"}, {"9", -1, "-1"}, {"-1", -1, "-1"}, {"-5", -1, "-1"}, {"$3", 3, "3"}, {"abc", 0, "0"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Stored);
        WriteFile(ini, "[Layout]\r\nHexFileName=in.hex\r\nMemorySize=" + row.Stored + "\r\n");
        TTestView view;
        TFormLogic logic(view, ini);
        logic.Run([&] { logic.FormCreate(); });
        EXPECT_EQ(view.HexText, "in.hex");
        EXPECT_EQ(view.VhdlText, "Set VHDL File Name");
        EXPECT_EQ(view.Index, row.Shown);

        logic.Run([&] { logic.FormClose(); });

        EXPECT_EQ(ReadFile(ini), "[Layout]\r\nHexFileName=in.hex\r\nMemorySize=" + row.Saved +
                                     "\r\nVHDLFileName=Set VHDL File Name\r\n");
    }
}

// A value the user never edited goes back byte for byte, even when the
// toolkit cannot show it as it is; an edited one is saved as shown.
TEST_F(Settings, UneditedValuesSaveByteForByte)
{
    const std::string latin1 = "/tmp/caf\xE9.hex";
    const std::string cut = "/tmp/\xE3\x83\x87.vhd\xE3\x83"; // a character cut short
    const std::string file = "[Layout]\nHexFileName=" + latin1 + "\nVHDLFileName=" + cut + "\nMemorySize=2\n";
    for (const bool editOutput : {false, true}) {
        SCOPED_TRACE(editOutput);
        WriteFile(ini, file);
        TTestView view;
        view.Lossy = true;
        TFormLogic logic(view, ini);
        logic.Run([&] { logic.FormCreate(); });
        ASSERT_EQ(view.HexText, "/tmp/caf\xEF\xBF\xBD.hex");
        if (editOutput) view.VhdlText = "/tmp/new.vhd";

        logic.Run([&] { logic.FormClose(); });

        EXPECT_TRUE(view.Messages.empty());
        EXPECT_EQ(ReadFile(ini), editOutput ? "[Layout]\nHexFileName=" + latin1 +
                                                  "\nVHDLFileName=/tmp/new.vhd\nMemorySize=2\n"
                                            : file);
    }

    // Edited and then typed back as shown counts as unedited: the field holds
    // what the load put there.
    WriteFile(ini, file);
    TTestView view;
    view.Lossy = true;
    TFormLogic logic(view, ini);
    logic.Run([&] { logic.FormCreate(); });
    const std::string shown = view.HexText;
    view.HexText = "/tmp/other.hex";
    view.HexText = shown;
    logic.Run([&] { logic.FormClose(); });
    EXPECT_EQ(ReadFile(ini), file);

    // Stored forms this program would not write: an escape that is none and
    // no closing quote, quotes around a plain path, blanks after the value.
    const std::string odd = "[Layout]\r\nHexFileName=@\"/tmp/x\\q\\\r\nVHDLFileName=\"/tmp/rom.vhd\"  \r\nMemorySize=2\r\n";
    WriteFile(ini, odd);
    TTestView plain;
    TFormLogic again(plain, ini);
    again.Run([&] { again.FormCreate(); });
    ASSERT_EQ(plain.HexText, "@\"/tmp/x\\q\\");
    again.Run([&] { again.FormClose(); });
    EXPECT_EQ(ReadFile(ini), odd);
}

TEST_F(Settings, UnwritableSettingsReported)
{
    std::filesystem::create_directory(ini); // a folder where the file belongs stops the write even for root
    TTestView view;
    TFormLogic logic(view, ini);
    logic.Run([&] { logic.FormCreate(); });

    logic.Run([&] { logic.FormClose(); });

    EXPECT_EQ(view.Messages,
              (std::vector<TShownMessage>{{Title, "Unable to write to " + ini + ".", TMessageIcon::Error}}));
}

// Read from one file, nowhere to save (an installed copy without any folder
// of the user's): the close reports it and writes nothing.
TEST_F(Settings, NowhereToSaveReported)
{
    WriteFile(ini, "[Layout]\nHexFileName=/shared/in.hex\n");
    TTestView view;
    TFormLogic logic(view, TIniFiles(ini, ""));
    logic.Run([&] { logic.FormCreate(); });
    EXPECT_EQ(view.HexText, "/shared/in.hex");

    logic.Run([&] { logic.FormClose(); });

    EXPECT_EQ(view.Messages,
              (std::vector<TShownMessage>{{Title, "Unable to write to " + ini + ".", TMessageIcon::Error}}));
    EXPECT_EQ(ReadFile(ini), "[Layout]\nHexFileName=/shared/in.hex\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

} // namespace
} // namespace romwright::test
