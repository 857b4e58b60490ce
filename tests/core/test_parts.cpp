// Lanes and banks: the parts' names, their words joined back into the whole
// ROM's, and several files replaced all or none.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "hex_record.hpp"
#include "romwright/conversion.hpp"
#include "romwright/run_texts.hpp"
#include "temp_dir.hpp"

using namespace romwright;
using test::HexRecord;
using test::ReadFile;
using test::WriteFile;

namespace {

TEST(Parts, PathsTakeTheirNumbersInPlaceOrBeforeTheExtension)
{
    struct TCase {
        const char* Output;
        int Bank, Lane;
        const char* Part;
    } const cases[] = {
        {"rom.mem", -1, 2, "rom_2.mem"},
        {"rom.mem", 3, -1, "rom_3.mem"},
        {"out/rom.mem", 1, 0, "out/rom_1_0.mem"},
        {"rom", 1, 2, "rom_1_2"},
        {"a.b/rom", 0, 1, "a.b/rom_0_1"},
        {"rom_{bank}_{lane}.mem", 2, 3, "rom_2_3.mem"},
        {"{lane}/rom{lane}.v", -1, 1, "1/rom1.v"},
        // A number without its place still goes before the extension.
        {"rom{lane}.mem", 4, 1, "rom1_4.mem"},
        {"rom.tar.mem", 0, -1, "rom.tar_0.mem"},
    };
    for (const TCase& c : cases) EXPECT_EQ(PartPath(c.Output, c.Bank, c.Lane), c.Part) << c.Output;
}

std::vector<std::string> FileNames(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(test::U8Text(entry.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}

// Words of a $readmemh file, one a line.
std::vector<std::uint64_t> MemWords(const std::string& text)
{
    std::vector<std::uint64_t> words;
    std::istringstream lines(text);
    for (std::string line; lines >> line;) words.push_back(std::stoull(line, nullptr, 16));
    return words;
}

class PartsRun : public testing::Test {
protected:
    void SetUp() override
    {
        // Data from byte 3 to 200 with a hole, so words are partly filled.
        std::mt19937 random(11);
        std::string hex;
        for (int at = 3; at < 200; at += 13) {
            if (at > 90 && at < 130) continue;
            std::vector<unsigned char> data(13);
            for (auto& b : data) b = static_cast<unsigned char>(random());
            hex += HexRecord(at, data) + "\n";
        }
        WriteFile(dir / "in.hex", hex + ":00000001FF\n");
    }
    TConversionOptions Options(int width, bool big, int lanes, int banks) const
    {
        TConversionOptions o;
        o.Format = "mem";
        o.Style = "";
        o.MemoryBytes = 256;
        o.WordBits = width;
        o.BigEndian = big;
        o.Fill = 0x5A;
        o.Lanes = lanes;
        o.Banks = banks;
        o.KeepUnchangedOutput = true;
        return o;
    }
    test::TTempDir dir;
};

// Every part's word k, shifted to its lane's bits and offset by its bank,
// gives the full-width ROM's word.
TEST_F(PartsRun, PartsJoinBackIntoTheWholeRom)
{
    struct TCase {
        int Width;
        bool Big;
        int Lanes, Banks;
    } const cases[] = {{16, false, 2, 0}, {32, false, 4, 0}, {32, true, 4, 0}, {32, true, 2, 2},
                       {64, false, 8, 4}, {64, true, 2, 0},  {8, false, 0, 4},  {16, true, 0, 2}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Width << (c.Big ? " big" : " little") << " lanes " << c.Lanes
                                        << " banks " << c.Banks);
        const TRunResult whole = RunConversion(dir / "in.hex", dir / "whole.mem", Options(c.Width, c.Big, 0, 0));
        ASSERT_EQ(whole.Outcome, TRunOutcome::Written) << whole.Text;
        const std::vector<std::uint64_t> want = MemWords(ReadFile(dir / "whole.mem"));
        const TRunResult parts =
            RunConversion(dir / "in.hex", dir / "p.mem", Options(c.Width, c.Big, c.Lanes, c.Banks));
        ASSERT_EQ(parts.Outcome, TRunOutcome::Written) << parts.Text;
        const int lanes = c.Lanes ? c.Lanes : 1, banks = c.Banks ? c.Banks : 1;
        const int laneBits = c.Width / lanes;
        const std::size_t bankDepth = want.size() / static_cast<std::size_t>(banks);
        std::vector<std::uint64_t> joined(want.size());
        std::vector<std::string> names;
        for (int bank = 0; bank < banks; ++bank)
            for (int lane = 0; lane < lanes; ++lane) {
                const std::string name = PartPath("p.mem", c.Banks ? bank : -1, c.Lanes ? lane : -1);
                names.push_back(name);
                const std::vector<std::uint64_t> words = MemWords(ReadFile(dir / name));
                ASSERT_EQ(words.size(), bankDepth) << name;
                for (std::size_t k = 0; k < words.size(); ++k) {
                    ASSERT_LT(words[k], laneBits == 64 ? ~0ull : 1ull << laneBits) << name;
                    joined[bank * bankDepth + k] |= words[k] << (lane * laneBits);
                }
                std::filesystem::remove(dir / name);
            }
        EXPECT_EQ(joined, want);
        std::vector<std::string> paths;
        for (const std::string& name : names) paths.push_back(dir / name);
        EXPECT_EQ(parts.Text, whole.Text + PathsWrittenText("Parts", paths));
    }
}

TEST_F(PartsRun, ShapesThatCannotBeSplitAreRefused)
{
    struct TCase {
        int Width, Lanes, Banks;
        std::string Text;
    } const cases[] = {
        {8, 2, 0, LanesProblemText(2, 8)},
        {16, 4, 0, LanesProblemText(4, 16)},
        {32, 3, 0, LanesProblemText(3, 32)},
        {32, 0, 3, BanksProblemText(3, 64)},
        {8, 0, 512, BanksProblemText(512, 256)},
    };
    for (const TCase& c : cases) {
        const TRunResult result =
            RunConversion(dir / "in.hex", dir / "p.mem", Options(c.Width, false, c.Lanes, c.Banks));
        EXPECT_EQ(result.Outcome, TRunOutcome::Error);
        EXPECT_EQ(result.Text, c.Text);
    }
    EXPECT_EQ(FileNames(dir.Path()), std::vector<std::string>{"in.hex"});
    TConversionOptions toStdout = Options(16, false, 2, 0);
    toStdout.WriteStandardOutput = true;
    EXPECT_EQ(RunConversion(dir / "in.hex", "-", toStdout).Text, PartsToStandardOutputText);
}

TEST_F(PartsRun, EveryDesignIsNamedAfterItsPart)
{
    TConversionOptions o = Options(16, false, 2, 2);
    o.Format = "verilog";
    o.Style = "sync";
    ASSERT_EQ(RunConversion(dir / "in.hex", dir / "rom_{bank}_{lane}.v", o).Outcome, TRunOutcome::Written);
    EXPECT_NE(ReadFile(dir / "rom_1_0.v").find("module rom_1_0 #("), std::string::npos);
    EXPECT_NE(ReadFile(dir / "rom_1_0.v").find("parameter INIT_FILE = \"rom_1_0.mem\""), std::string::npos);
    EXPECT_EQ(MemWords(ReadFile(dir / "rom_1_0.mem")).size(), 64u);
    // A name given is the name of every part, each with its numbers.
    o.Format = "vhdl";
    o.Style = "case";
    o.EntityName = "boot";
    ASSERT_EQ(RunConversion(dir / "in.hex", dir / "rom.vhd", o).Outcome, TRunOutcome::Written);
    EXPECT_NE(ReadFile(dir / "rom_0_1.vhd").find("entity boot_0_1 is"), std::string::npos);
    // Parts of one file name in several folders: each design with its numbers.
    o.EntityName.reset();
    o.Banks = 0;
    std::filesystem::create_directories(dir.Path() / "0");
    std::filesystem::create_directories(dir.Path() / "1");
    ASSERT_EQ(RunConversion(dir / "in.hex", dir / "{lane}/rom.vhd", o).Outcome, TRunOutcome::Written);
    EXPECT_NE(ReadFile(dir / "0/rom.vhd").find("entity rom_0 is"), std::string::npos);
    EXPECT_NE(ReadFile(dir / "1/rom.vhd").find("entity rom_1 is"), std::string::npos);
    o.Banks = 2;
    // One part's name that is no identifier stops the run before any file.
    o.EntityName.reset();
    const TRunResult bad = RunConversion(dir / "in.hex", dir / "{lane}.vhd", o);
    EXPECT_EQ(bad.Outcome, TRunOutcome::BadEntityName);
    EXPECT_EQ(bad.Text, BadEntityNameText("0_0", "output file name"));
}

// Parts whose bytes would not change are left alone, each on its own.
TEST_F(PartsRun, OnlyTheChangedPartsAreReplaced)
{
    const TConversionOptions o = Options(16, false, 2, 0);
    ASSERT_EQ(RunConversion(dir / "in.hex", dir / "p.mem", o).Outcome, TRunOutcome::Written);
    const auto hourAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    for (const char* name : {"p_0.mem", "p_1.mem"}) std::filesystem::last_write_time(dir / name, hourAgo);
    // As the file system keeps it: some round times to the second.
    const auto old = std::filesystem::last_write_time(dir / "p_0.mem");
    // A new value at an odd address: the high lane of a little-endian word.
    WriteFile(dir / "in.hex", HexRecord(241, std::vector<unsigned char>{0x77}) + "\n" + ReadFile(dir / "in.hex"));
    ASSERT_EQ(RunConversion(dir / "in.hex", dir / "p.mem", o).Outcome, TRunOutcome::Written);
    EXPECT_EQ(std::filesystem::last_write_time(dir / "p_0.mem"), old);
    EXPECT_NE(std::filesystem::last_write_time(dir / "p_1.mem"), old);
    EXPECT_EQ(MemWords(ReadFile(dir / "p_1.mem"))[120], 0x77u);
}

// A target that cannot be replaced, anywhere in the list, leaves every
// file as it was: those before it too, and the twin of a sync module.
TEST_F(PartsRun, OneTargetRefusedReplacesNothing)
{
    struct TCase {
        const char* Name;
        TConversionOptions Options;
        const char* Output;
        std::vector<std::string> Before; // files that exist before the run
        const char* Blocked;             // a folder in a target's place
    };
    TConversionOptions twin = Options(8, false, 0, 0);
    twin.Format = "verilog";
    twin.Style = "sync";
    TConversionOptions lanesTwin = twin;
    lanesTwin.WordBits = 32;
    lanesTwin.Lanes = 4;
    const TCase cases[] = {
        {"last lane", Options(32, false, 4, 0), "p.mem", {"p_0.mem", "p_2.mem"}, "p_3.mem"},
        {"first bank", Options(8, false, 0, 4), "p.mem", {"p_1.mem", "p_3.mem"}, "p_0.mem"},
        {"module beside its twin", twin, "rom.v", {"rom.mem"}, "rom.v"},
        {"a lane's twin", lanesTwin, "rom.v", {"rom_0.v", "rom_0.mem", "rom_3.v"}, "rom_2.mem"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        test::TTempDir here;
        WriteFile(here / "in.hex", ReadFile(dir / "in.hex"));
        for (const std::string& name : c.Before) WriteFile(here / name, "old " + name);
        std::filesystem::create_directory(here / c.Blocked);
        const TRunResult result = RunConversion(here / "in.hex", here / c.Output, c.Options);
        EXPECT_EQ(result.Outcome, TRunOutcome::Error);
        EXPECT_EQ(result.Text.rfind(CannotCreateText(here / c.Blocked), 0), 0u) << result.Text;
        for (const std::string& name : c.Before) EXPECT_EQ(ReadFile(here / name), "old " + name);
        // Nothing new, no temporary file.
        EXPECT_EQ(FileNames(here.Path()).size(), c.Before.size() + 2);
    }
}

} // namespace
