// The three buttons' handlers and the error report, against a test view.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <stdexcept>

#include "romwright/errors.hpp"
#include "temp_dir.hpp"
#include "test_view.hpp"

namespace romwright::test {
namespace {

using app::TFileDialogRequest;
using app::TFileDialogResult;
using app::TFormLogic;
using app::TMessageIcon;

// One Intel HEX data record with a correct checksum.
std::string DataRecord(int address, std::initializer_list<int> bytes)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, ":%02X%04X00", static_cast<unsigned>(bytes.size()), address);
    std::string record = buffer;
    int sum = static_cast<int>(bytes.size()) + (address >> 8) + (address & 0xFF);
    for (int byte : bytes) {
        std::snprintf(buffer, sizeof buffer, "%02X", byte);
        record += buffer;
        sum += byte;
    }
    std::snprintf(buffer, sizeof buffer, "%02X\r\n", (-sum) & 0xFF);
    return record + buffer;
}

const std::string EndRecord = ":00000001FF\r\n";

std::string Done(int maxAddr, int bytes)
{
    return "Done! Max used addr is " + std::to_string(maxAddr) + " (dec), memory size is " + std::to_string(bytes) +
           " bytes.";
}

std::string TooSmall(int bytes, int maxAddr)
{
    return "Memory size " + std::to_string(bytes) + " bytes is too small. Max addr is " + std::to_string(maxAddr) +
           ".";
}

class Handlers : public testing::Test {
protected:
    TTempDir dir;
    TTestView view;
    TFormLogic logic{view, dir / "romwright.ini"};

    // Fields naming an input with bytes at 0x10 and at maxAddr, and its output.
    void Prepare(const std::string& name, int maxAddr)
    {
        WriteFile(dir / (name + ".hex"), DataRecord(0x10, {1, 2}) + DataRecord(maxAddr, {0x5A}) + EndRecord);
        view.HexText = dir / (name + ".hex");
        view.VhdlText = dir / (name + ".vhd");
    }
};

TEST_F(Handlers, ConversionBySizeIndex)
{
    struct TRow {
        int Index;
        int MaxAddr;
        std::string Result;
        std::string AddrSizeLine; // empty: nothing written
    };
    const TRow rows[] = {
        {-1, 127, Done(127, 128), "    constant AddrSize : natural := 7;"},
        {-1, 128, TooSmall(128, 128), ""},
        {3, 1023, Done(1023, 1024), "    constant AddrSize : natural := 10;"},
        {7, 16384, TooSmall(16384, 16384), ""},
        {8, 32767, Done(32767, 32768), "    constant AddrSize : natural := 15;"},
    };
    for (const TRow& row : rows) {
        const std::string name = "rom" + std::to_string(row.Index + 1) + "_" + std::to_string(row.MaxAddr);
        SCOPED_TRACE(name);
        Prepare(name, row.MaxAddr);
        view.Index = row.Index;

        logic.Run([&] { logic.btnConvertClick(); });

        EXPECT_TRUE(view.Messages.empty());
        EXPECT_EQ(view.ResultText, row.Result);
        const std::string vhdl = ReadFile(dir / (name + ".vhd"));
        if (row.AddrSizeLine.empty()) {
            EXPECT_FALSE(std::filesystem::exists(dir / (name + ".vhd")));
        } else {
            EXPECT_NE(vhdl.find("entity " + name + " is\r\n"), std::string::npos);
            EXPECT_NE(vhdl.find(row.AddrSizeLine + "\r\n"), std::string::npos);
            EXPECT_NE(vhdl.find("      when " + std::to_string(row.MaxAddr) + " => MemData <= 90;\r\n"),
                      std::string::npos);
        }
    }
}

// The font alternates 9, 10, 9 over written runs only; every other outcome
// leaves text or font, and the alternation, as they were.
TEST_F(Handlers, ResultFontAlternatesOverWrittenRunsOnly)
{
    Prepare("fits", 100);
    WriteFile(dir / "far.hex", DataRecord(0x4000, {1}));
    WriteFile(dir / "bad.hex", ":01000000ZZ00\r\n");
    const std::string fits = dir / "fits.hex";
    const std::string out = view.VhdlText;
    const std::string badName = dir / "my-rom.vhd";

    struct TStep {
        std::string Input;
        std::string Output;
        int PointSize;
        std::string Text; // empty: as before
        std::size_t Messages;
    };
    const TStep steps[] = {
        {fits, out, 9, Done(100, 128), 0},
        {dir / "far.hex", out, 9, TooSmall(128, 16384), 0},
        {fits, out, 10, Done(100, 128), 0},
        {dir / "missing.hex", out, 10, "", 1},
        {dir / "bad.hex", out, 10, "", 2},
        {fits, badName, 10, "", 3},
        {fits, out, 9, Done(100, 128), 3},
        {fits, out, 10, Done(100, 128), 3},
    };
    EXPECT_EQ(view.ResultFontSize, 10);
    std::string shown = view.ResultText;
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.Input + " " + step.Output);
        view.HexText = step.Input;
        view.VhdlText = step.Output;
        logic.Run([&] { logic.btnConvertClick(); });
        if (!step.Text.empty()) shown = step.Text;
        EXPECT_EQ(view.ResultText, shown);
        EXPECT_EQ(view.ResultFontSize, step.PointSize);
        EXPECT_EQ(view.Messages.size(), step.Messages);
    }
    EXPECT_FALSE(logic.ResultFontToggle());

    // A new window starts over at 9.
    logic.FormCreate();
    view.HexText = fits;
    view.VhdlText = out;
    logic.btnConvertClick();
    EXPECT_EQ(view.ResultFontSize, 9);
}

TEST_F(Handlers, MissingInputShowsPlainBox)
{
    std::filesystem::create_directory(dir / "folder.hex");
    for (const std::string& input : {dir / "missing.hex", dir / "folder.hex", std::string()}) {
        view.Messages.clear();
        view.HexText = input;
        view.VhdlText = dir / "untouched.vhd";

        logic.Run([&] { logic.btnConvertClick(); });

        EXPECT_EQ(view.Messages, (std::vector<TShownMessage>{
                                     {Title, "The file \"" + input + "\" not exists. Select the valid file name, please.",
                                      TMessageIcon::None}}));
        EXPECT_EQ(view.ResultText, "     ");
        EXPECT_EQ(view.ResultFontSize, 10);
        EXPECT_FALSE(std::filesystem::exists(dir / "untouched.vhd"));
    }
}

// Errors of a run and an entity name that VHDL refuses go to the error
// report; nothing is written and the result line stays.
TEST_F(Handlers, RunErrorsGoToTheErrorReport)
{
    WriteFile(dir / "broken.hex", DataRecord(0, {1}) + ":01000100ZZ00\r\n");
    WriteFile(dir / "good.hex", DataRecord(0, {1}));
    struct TRow {
        std::string Input;
        std::string Output;
        std::string Shown;
    };
    const TRow rows[] = {
        {"broken.hex", "broken.vhd", "''$ZZ'' is not a valid integer value."},
        {"good.hex", "my-rom.vhd",
         "Entity name \"my-rom\" is not a valid VHDL identifier. Choose another output file name."},
        {"good.hex", "rom", "Entity name \"\" is not a valid VHDL identifier. Choose another output file name."},
        {"good.hex", "good.hex", "The output file \"" + dir / "good.hex" + "\" is the input file. Choose another "
                                                                           "output file name."},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Output);
        view.Messages.clear();
        view.HexText = dir / row.Input;
        view.VhdlText = dir / row.Output;

        logic.Run([&] { logic.btnConvertClick(); });

        EXPECT_EQ(view.Messages, (std::vector<TShownMessage>{{Title, row.Shown, TMessageIcon::Error}}));
        EXPECT_EQ(view.ResultText, "     ");
        EXPECT_EQ(view.ResultFontSize, 10);
        EXPECT_FALSE(logic.ResultFontToggle());
        if (row.Output != row.Input) {
            EXPECT_FALSE(std::filesystem::exists(dir / row.Output));
        }
    }
    EXPECT_EQ(ReadFile(dir / "good.hex"), DataRecord(0, {1}));
}

// A full stop is added unless the text ends in "." or a character before it.
TEST(ErrorReport, FullStopRule)
{
    struct TRow {
        std::string Message;
        std::string Shown;
    };
    const TRow rows[] = {
        {"Unable to write to /x/romwright.ini", "Unable to write to /x/romwright.ini."},
        {"Stream write error.", "Stream write error."},
        {"trailing blank ", "trailing blank "},
        {"I/O error (32)", "I/O error (32)"},
        {"Cannot create file \"a\"", "Cannot create file \"a\""},
        {"ends in a comma,", "ends in a comma,"},
        {"ends in a hyphen-", "ends in a hyphen-"},
        {"ends in a slash/", "ends in a slash/."},
        {"I/O error 32", "I/O error 32."},
        {"Fehler bei Größe", "Fehler bei Größe."},
        {"Größe ü", "Größe ü."},
        {"", ""},
    };
    for (const TRow& row : rows) EXPECT_EQ(app::ErrorReportText(row.Message), row.Shown) << row.Message;
}

// Whatever escapes a handler becomes the error report, and the window goes on.
TEST_F(Handlers, EscapingErrorIsReported)
{
    view.HexText = "typed by hand";
    int thrown = 0;
    view.AnswerDialog = [&](const TFileDialogRequest&) -> std::optional<TFileDialogResult> {
        switch (thrown++) {
        case 0: throw ERomwrightError("Stream write error");
        case 1: throw std::runtime_error("I/O error (32)");
        case 2: throw 42;
        default: return TFileDialogResult{dir / "next.hex", 0};
        }
    };

    for (int i = 0; i < 4; ++i) logic.Run([&] { logic.btnSelectHexFileClick(); });

    EXPECT_EQ(view.Messages, (std::vector<TShownMessage>{{Title, "Stream write error.", TMessageIcon::Error},
                                                         {Title, "I/O error (32)", TMessageIcon::Error},
                                                         {Title, "Unknown error.", TMessageIcon::Error}}));
    EXPECT_EQ(view.HexText, dir / "next.hex");
}

TEST_F(Handlers, CancelledDialogsChangeNothing)
{
    view.HexText = " typed input ";
    view.VhdlText = "typed output";

    logic.Run([&] { logic.btnSelectHexFileClick(); });
    logic.Run([&] { logic.btnSetVHDLFileClick(); });
    logic.Run([&] { logic.btnSelectHexFileClick(); });

    ASSERT_EQ(view.DialogRuns.size(), 3u);
    EXPECT_EQ(view.DialogRuns[0].Kind, TFileDialogRequest::TKind::Open);
    EXPECT_EQ(view.DialogRuns[1].Kind, TFileDialogRequest::TKind::Save);
    EXPECT_FALSE(view.DialogRuns[2].FileName);
    EXPECT_EQ(view.DialogRuns[2].FilterIndex, 0);
    EXPECT_EQ(view.HexText, " typed input ");
    EXPECT_EQ(view.VhdlText, "typed output");
    EXPECT_TRUE(view.Messages.empty());
}

TEST_F(Handlers, AcceptedNamesFillFields)
{
    struct TRow {
        bool Save;
        std::string Accepted;
        std::string Field;
    };
    const TRow rows[] = {
        {false, "/nothing/yet.hex", "/nothing/yet.hex"},
        {false, "/d/data.ihx", "/d/data.ihx"},
        {false, "/d/rom", "/d/rom"},
        {true, "/d/rom", "/d/rom.vhd"},
        {true, "/d/rom.vhd", "/d/rom.vhd"},
        {true, "/d/ROM.VHD", "/d/ROM.VHD"},
        {true, "/d/rom.Vhd", "/d/rom.Vhd"},
        {true, "/d/rom.vhdl", "/d/rom.vhdl.vhd"},
        {true, "/d/rom.vhd.txt", "/d/rom.vhd.txt.vhd"},
        {true, "/d/.vhd", "/d/.vhd"},
        {true, "/d/rom.vh", "/d/rom.vh.vhd"},
    };
    for (const TRow& row : rows) {
        view.AnswerDialog = [&](const TFileDialogRequest&) { return TFileDialogResult{row.Accepted, 0}; };
        logic.Run([&] { row.Save ? logic.btnSetVHDLFileClick() : logic.btnSelectHexFileClick(); });
        EXPECT_EQ(row.Save ? view.VhdlText : view.HexText, row.Field) << row.Accepted;
    }
    EXPECT_TRUE(view.Messages.empty());
}

TEST_F(Handlers, DroppedFileFillsHexFieldOnly)
{
    WriteFile(dir / "in.hex", EndRecord);
    WriteFile(dir / "data.bin", EndRecord);
    WriteFile(dir / "other.hex", EndRecord);
    std::filesystem::create_directory(dir.Path() / "folder.hex");
    struct TRow {
        std::vector<std::string> Dropped;
        std::string Field; // the HEX field afterwards
    };
    const TRow rows[] = {
        {{dir / "in.hex"}, dir / "in.hex"},
        {{dir / "data.bin"}, "typed"},
        {{dir / "in.hex", dir / "other.hex"}, "typed"},
        {{dir / "folder.hex"}, "typed"},
        {{dir / "missing.hex"}, "typed"},
        {{}, "typed"},
    };
    for (const TRow& row : rows) {
        view.HexText = "typed";
        logic.Run([&] { logic.FilesDropped(row.Dropped); });
        EXPECT_EQ(view.HexText, row.Field) << testing::PrintToString(row.Dropped);
        EXPECT_EQ(view.VhdlText, "Set VHDL File");
    }
    EXPECT_TRUE(view.Messages.empty());
    EXPECT_TRUE(view.DialogRuns.empty());
}

// Each dialog offers its own filters, then its last accepted file and filter:
// never the field's text, never what a cancelled run chose.
TEST_F(Handlers, DialogsRememberLastAccepted)
{
    std::vector<std::optional<TFileDialogResult>> answers = {
        TFileDialogResult{"/d/first.ihx", 1}, std::nullopt,   // open
        TFileDialogResult{"/d/out", 0},       std::nullopt,   // save
        std::nullopt,                         std::nullopt};  // open, save
    std::size_t next = 0;
    view.AnswerDialog = [&](const TFileDialogRequest&) { return answers.at(next++); };

    logic.Run([&] { logic.btnSelectHexFileClick(); });
    view.HexText = "/elsewhere/typed.hex";
    logic.Run([&] { logic.btnSelectHexFileClick(); });
    logic.Run([&] { logic.btnSetVHDLFileClick(); });
    view.VhdlText = "/elsewhere/typed.vhd";
    logic.Run([&] { logic.btnSetVHDLFileClick(); });
    logic.Run([&] { logic.btnSelectHexFileClick(); });
    logic.Run([&] { logic.btnSetVHDLFileClick(); });

    const std::vector<app::TFileFilter> openFilters = {{"Intel HEX files", "*.hex"}, {"Actel IHX files", "*.ihx"}};
    const std::vector<app::TFileFilter> saveFilters = {{"VHDL files", "*.vhd"}};
    using TKind = TFileDialogRequest::TKind;
    struct TOffer {
        TKind Kind;
        std::optional<std::string> FileName;
        int FilterIndex;
    };
    const TOffer offers[] = {{TKind::Open, std::nullopt, 0}, {TKind::Open, "/d/first.ihx", 1},
                             {TKind::Save, std::nullopt, 0}, {TKind::Save, "/d/out", 0},
                             {TKind::Open, "/d/first.ihx", 1}, {TKind::Save, "/d/out", 0}};
    ASSERT_EQ(view.DialogRuns.size(), std::size(offers));
    for (std::size_t i = 0; i < std::size(offers); ++i) {
        SCOPED_TRACE(i);
        const TFileDialogRequest& run = view.DialogRuns[i];
        EXPECT_EQ(run.Kind, offers[i].Kind);
        EXPECT_EQ(run.FileName, offers[i].FileName);
        EXPECT_EQ(run.FilterIndex, offers[i].FilterIndex);
        const auto& filters = run.Kind == TKind::Open ? openFilters : saveFilters;
        ASSERT_EQ(run.Filters.size(), filters.size());
        for (std::size_t f = 0; f < filters.size(); ++f) {
            EXPECT_EQ(run.Filters[f].Name, filters[f].Name);
            EXPECT_EQ(run.Filters[f].Pattern, filters[f].Pattern);
        }
    }
    EXPECT_EQ(view.HexText, "/elsewhere/typed.hex");
    EXPECT_EQ(view.VhdlText, "/elsewhere/typed.vhd");
}

// A dropped file goes into the HEX field when it is a regular file with an
// extension of the HEX dialog's filters, in any letter case; the output
// field never changes.
TEST_F(Handlers, DroppedHexFileFillsTheHexField)
{
    for (const char* name : {"a.hex", "b.HEX", "c.ihx", "d.Ihx", "e.vhd", "f.hex.txt", "hex"})
        WriteFile(dir / name, EndRecord);
    std::filesystem::create_directory(dir / "folder.hex");
    struct TRow {
        std::string Name;
        bool Accepted;
    };
    const TRow rows[] = {
        {"a.hex", true},          {"b.HEX", true},  {"c.ihx", true},      {"d.Ihx", true},
        {"e.vhd", false},         {"f.hex.txt", false}, {"hex", false}, {"folder.hex", false},
        {"missing.hex", false},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        view.HexText = "/before.hex";
        view.VhdlText = "/before.vhd";
        const std::string path = dir / row.Name;
        EXPECT_EQ(logic.AcceptsDroppedFile(path), row.Accepted);
        logic.Run([&] { logic.FileDropped(path); });
        EXPECT_EQ(view.HexText, row.Accepted ? path : "/before.hex");
        EXPECT_EQ(view.VhdlText, "/before.vhd");
    }
    EXPECT_TRUE(view.Messages.empty());
    EXPECT_TRUE(view.DialogRuns.empty());
}

} // namespace
} // namespace romwright::test
