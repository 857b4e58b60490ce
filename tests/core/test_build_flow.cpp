// The build-flow run: its options on the image and the formatter, strict
// records, and outputs left alone when their bytes would not change.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <span>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/wait.h>
#endif

#include "hex_record.hpp"
#include "romwright/build_flow.hpp"
#include "romwright/conversion.hpp"
#include "romwright/rom_image.hpp"
#include "romwright/vhdl_layout.hpp"
#include "romwright/vhdl_sync.hpp"
#include "shell.hpp"
#include "temp_dir.hpp"

using namespace romwright;
using test::HexRecord;
using test::ReadFile;
using test::WriteFile;

namespace {

std::string Record(int address, std::vector<unsigned char> data, int type = 0)
{
    return HexRecord(address, data, type);
}

class BuildFlow : public testing::Test {
protected:
    TRunResult Run(const std::string& hex, const TConversionOptions& options, const std::string& name = "rom.vhd")
    {
        WriteFile(dir / "in.hex", hex);
        return RunBuildConversion(dir / "in.hex", dir / name, options);
    }
    // The byte at a ROM address in a case-style text, -1 when it has no branch.
    static int Branch(const std::string& text, int addr)
    {
        const std::string key = "      when " + std::to_string(addr) + " => MemData <= ";
        const auto at = text.find(key);
        return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + key.size());
    }
    test::TTempDir dir;
};

TEST_F(BuildFlow, DefaultOptionsWriteThePlainRunsBytes)
{
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        std::string hex;
        const int records = static_cast<int>(random() % 40);
        for (int r = 0; r < records; ++r) {
            std::vector<unsigned char> data(random() % 20);
            for (auto& b : data) b = static_cast<unsigned char>(random() % 4); // conflicts now and then
            hex += Record(static_cast<int>(random() % 160), data) + (random() % 3 ? "\r\n" : "\n");
            if (random() % 5 == 0) hex += ":00000001FF\n\n  \r\n";
        }
        WriteFile(dir / "in.hex", hex);
        for (const int index : {0, 1}) {
            const TRunResult plain = RunConversion(dir / "in.hex", dir / "plain.vhd", index);
            TConversionOptions options;
            options.MemorySizeIndex = index;
            const TRunResult flow = RunBuildConversion(dir / "in.hex", dir / "flow.vhd", options);
            ASSERT_EQ(flow.Outcome, plain.Outcome) << hex;
            ASSERT_EQ(flow.Text, plain.Text) << hex;
            std::string text = ReadFile(dir / "plain.vhd");
            for (std::size_t at; (at = text.find("plain")) != std::string::npos;) text.replace(at, 5, "flow");
            ASSERT_EQ(ReadFile(dir / "flow.vhd"), text) << hex;
            std::filesystem::remove(dir / "plain.vhd");
            std::filesystem::remove(dir / "flow.vhd");
        }
    }
}

TEST_F(BuildFlow, StrictReadingNamesTheFirstBadLine)
{
    const std::string good = Record(0x10, {1, 2, 3});
    struct TRow {
        std::string Line;
        std::string Message;
    };
    const TRow rows[] = {
        {":03001000010203E6", "checksum E6 does not add up (E7 would)"},
        {":04001000010203E6", "byte count 4 does not match the 3 data bytes on the line"},
        {":02001000010203E6", "byte count 2 does not match the 3 data bytes on the line"},
        {"03001000010203E7", "no start code ':' (found '0')"},
        {":03001006010203E1", "unknown record type 06"},
        {":0300100001020ZE7", "'Z' at position 15 is not a hexadecimal digit"},
        {":0300100001 203E7", "' ' at position 12 is not a hexadecimal digit"},
        {":03001000010203E", "odd number of hexadecimal digits"},
        {":000000", "too short for a record (7 characters, at least 11)"},
        {":0100000401FA", "record type 04 needs 2 data bytes, not 1"},
        {":01000001AAAA", "record type 01 needs 0 data bytes, not 1"},
        {"", "empty line, not a record"},
        {" \t", "empty line, not a record"},
    };
    TConversionOptions strict;
    strict.Strict = true;
    for (const TRow& row : rows) {
        const TRunResult result = Run(good + "\r\n" + good + "\n" + row.Line + "\n" + good + "\n", strict);
        EXPECT_EQ(result.Outcome, TRunOutcome::Error) << row.Line;
        EXPECT_EQ(result.Text, "line 3: " + row.Message) << row.Line;
        EXPECT_FALSE(std::filesystem::exists(dir / "rom.vhd"));
        // Lenient reading takes each of them, or fails without a line number.
        EXPECT_EQ(Run(good + "\n" + row.Line + "\n", {}).Text.rfind("line ", 0), std::string::npos) << row.Line;
        std::filesystem::remove(dir / "rom.vhd");
    }
    // A line longer than any record.
    EXPECT_EQ(Run(good + "\n" + std::string(300000, '0') + "\n", strict).Text, "line 2: too long for a record");

    // Every record type in a valid file, trailing blanks, no line end at the
    // end: the same text as without --strict.
    const std::string valid = ":020000040000FA\n" + Record(0, {9, 8, 7}) + "  \r\n:0400000300001234B3\n" +
                              ":020000021000EC\n:04000005000000CD2A\n" + good + "\n:00000001FF";
    const TRunResult lenient = Run(valid, {}, "lenient.vhd");
    const TRunResult checked = Run(valid, strict, "checked.vhd");
    ASSERT_EQ(checked.Outcome, TRunOutcome::Written) << checked.Text;
    EXPECT_EQ(checked.Text, lenient.Text);
    std::string text = ReadFile(dir / "lenient.vhd");
    for (std::size_t at; (at = text.find("lenient")) != std::string::npos;) text.replace(at, 7, "checked");
    EXPECT_EQ(ReadFile(dir / "checked.vhd"), text);
}

TEST_F(BuildFlow, BaseAndExtendedRecordsPlaceTheData)
{
    TConversionOptions options;
    options.MemorySizeIndex = 8;

    // Without --extended the address field alone counts, as today.
    const std::string linear = ":020000040001F9\n" + Record(0xE010, {0xAB}) + "\n";
    options.Base = 0xE000;
    ASSERT_EQ(Run(linear, options).Outcome, TRunOutcome::Written);
    EXPECT_EQ(Branch(ReadFile(dir / "rom.vhd"), 0x10), 0xAB);

    options.Extended = true;
    options.Base = 0x1E000;
    ASSERT_EQ(Run(linear, options).Outcome, TRunOutcome::Written);
    EXPECT_EQ(Branch(ReadFile(dir / "rom.vhd"), 0x10), 0xAB);

    // Segment records shift by four bits; a later record replaces an earlier one.
    const std::string segment = ":020000021000EC\n" + Record(0x0020, {0x11}) + "\n:020000040002F8\n" +
                                Record(0x0030, {0x22}) + "\n:020000020000FC\n" + Record(0x0040, {0x33}) + "\n";
    options.Base = 0;
    const TRunResult big = Run(segment, options);
    EXPECT_EQ(big.Text, "Memory size 32768 bytes is too small. Max addr is 131120.");
    options.Base = 0x10000;
    EXPECT_EQ(Run(segment, options).Text, "Address 64 (0x40) is below the base address 65536 (0x10000)");
    EXPECT_FALSE(std::filesystem::exists(dir / "rom.vhd.tmp"));

    // Data below the base names its first address, even mid-record.
    options.Extended = false;
    options.Base = 0x102;
    EXPECT_EQ(Run(Record(0x100, {1, 2, 3}), options).Text, "Address 256 (0x100) is below the base address 258 (0x102)");
    // The size check comes after the shift.
    options.Base = 0x8000;
    options.MemorySizeIndex = 0;
    EXPECT_EQ(Run(Record(0x807F, {1}) + "\n" + Record(0x8000, {2}), options).Outcome, TRunOutcome::Written);
    EXPECT_EQ(Run(Record(0x8080, {1}), options).Text, "Memory size 128 bytes is too small. Max addr is 128.");

    // An extended record, and a data record, longer than the read block.
    options = {};
    options.Extended = true;
    options.Base = 0x30000;
    const std::string longUpper = ":02000004000" + std::string("3") + "F7" + std::string(300000, ' ') + "\n";
    const std::string longData = Record(0x0005, {0x5A}) + std::string(300000, '\t') + "\n";
    ASSERT_EQ(Run(longUpper + longData, options).Outcome, TRunOutcome::Written);
    EXPECT_EQ(Branch(ReadFile(dir / "rom.vhd"), 5), 0x5A);
    EXPECT_EQ(Run(":02000004003\n", options).Text, "''$003'' is not a valid integer value");
}

TEST_F(BuildFlow, AutoSizeFillAndEntityName)
{
    TConversionOptions options;
    options.AutoSize = true;
    const std::pair<int, int> sizes[] = {{0, 128}, {127, 128}, {128, 256}, {4096, 8192}, {32767, 32768}};
    for (const auto& [addr, bytes] : sizes) {
        const TRunResult result = Run(Record(addr, {1}), options);
        EXPECT_EQ(result.Text, "Done! Max used addr is " + std::to_string(addr) + " (dec), memory size is " +
                                   std::to_string(bytes) + " bytes.");
        EXPECT_NE(ReadFile(dir / "rom.vhd").find("AddrSize : natural := " + std::to_string(std::countr_zero(
                                                     static_cast<unsigned>(bytes))) + ";"),
                  std::string::npos);
    }
    EXPECT_EQ(Run(Record(32768, {1}), options).Text, "Memory size 32768 bytes is too small. Max addr is 32768.");

    options.Fill = 165;
    options.EntityName = "Boot_Rom2";
    ASSERT_EQ(Run(Record(3, {1}), options, "x.vhd").Outcome, TRunOutcome::Written);
    const std::string text = ReadFile(dir / "x.vhd");
    EXPECT_NE(text.find("      when others => MemData <= 165;\r\n"), std::string::npos);
    EXPECT_NE(text.find("entity Boot_Rom2 is\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nend Boot_Rom2_0;\r\n"), std::string::npos);

    options.Style = TVhdlStyle::Sync;
    ASSERT_EQ(Run(Record(3, {1}), options, "x.vhd").Outcome, TRunOutcome::Written);
    const std::string sync = ReadFile(dir / "x.vhd");
    EXPECT_NE(sync.find(" x\"A5\", x\"A5\", x\"A5\", x\"01\", x\"A5\","), std::string::npos);
    EXPECT_NE(sync.find("entity Boot_Rom2 is\r\n"), std::string::npos);

    for (const char* bad : {"", "2rom", "rom_", "signal", "unsigned"}) {
        options.EntityName = bad;
        EXPECT_EQ(Run(Record(3, {1}), options, "y.vhd").Text,
                  "Entity name \"" + std::string(bad) + "\" is not a valid VHDL identifier. Choose another entity name.");
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "y.vhd"));
}

// The sizes that let a run skip reading an output that cannot be the same.
TEST(TextSize, IsTheSizeOfTheText)
{
    std::mt19937 random(11);
    for (const int addrSize : {7, 10, 15}) {
        TRomImage image(1 << addrSize);
        std::vector<unsigned char> bytes(1 << addrSize);
        for (auto& b : bytes) b = static_cast<unsigned char>(random());
        // Every digit count of address and value, gaps, and a run out of order.
        image.Put(9, bytes.data(), bytes.size() / 2);
        image.Put(0, bytes.data() + 100, 3);
        TVhdlLines lines;
        AppendHead(lines, "rom", addrSize);
        lines.AddBranches(image);
        AppendTail(lines, "rom", 200);
        EXPECT_EQ(lines.Size(), lines.Text().size());

        std::string sync;
        WriteSyncVhdl(image, "a_rom", addrSize, 7, [&](std::string_view piece) { sync += piece; });
        EXPECT_EQ(SyncVhdlSize("a_rom", addrSize), sync.size());
    }
}

// A depth beyond what the image keeps (the widest address bus for a small
// memory) reads nothing past the image: the rest is the fill.
TEST(TextSize, SyncDepthBeyondTheImageIsFill)
{
    // Storage a run reuses may hold anything, before and after the image.
    std::vector<unsigned char> storage(TRomImage::StorageBytes(128) + 256, 0xFF);
    TRomImage image(128, std::span<unsigned char>(storage.data(), TRomImage::StorageBytes(128)));
    const unsigned char bytes[] = {0x12, 0x34};
    image.Put(126, bytes, 2);
    std::string sync;
    WriteSyncVhdl(image, "rom", 8, 0x5A, [&](std::string_view piece) { sync += piece; });
    EXPECT_NE(sync.find(" x\"12\", x\"34\", -- 0070\r\n"), std::string::npos);
    EXPECT_NE(sync.find("        x\"5A\", x\"5A\","), std::string::npos);
    EXPECT_NE(sync.find(" x\"5A\"  -- 00F0\r\n"), std::string::npos);
    std::size_t fills = 0;
    for (std::size_t at = sync.find("x\"5A\""); at != std::string::npos; at = sync.find("x\"5A\"", at + 1)) ++fills;
    EXPECT_EQ(fills, 254u);
}

// A reader that has seen enough (an output found to differ) stops both
// formatters at the next full piece.
TEST(TextSize, FormattersStopWhenTheReaderHasEnough)
{
    TRomImage image(32768);
    std::vector<unsigned char> bytes(32768, 200);
    image.Put(0, bytes.data(), bytes.size());
    TVhdlLines lines;
    AppendHead(lines, "rom", 15);
    lines.AddBranches(image);
    AppendTail(lines, "rom");
    char buffer[4096];
    for (const bool sync : {false, true}) {
        int pieces = 0;
        bool enough = false;
        const TWriteChunk count = [&](std::string_view) { enough = ++pieces == 2; };
        if (sync)
            WriteSyncVhdl(image, "rom", 15, 0, count, buffer, &enough);
        else
            lines.WriteTo(count, buffer, &enough);
        EXPECT_EQ(pieces, 2) << (sync ? "sync" : "case");
    }
}

TEST_F(BuildFlow, UnchangedOutputKeepsItsModificationTime)
{
    namespace fs = std::filesystem;
    const std::string hex = Record(0, {1, 2, 3}) + "\n";
    for (const TVhdlStyle style : {TVhdlStyle::Case, TVhdlStyle::Sync}) {
        TConversionOptions options;
        options.Style = style;
        ASSERT_EQ(Run(hex, options).Outcome, TRunOutcome::Written);
        const std::string first = ReadFile(dir / "rom.vhd");
        fs::last_write_time(dir / "rom.vhd", fs::file_time_type::clock::now() - std::chrono::hours(24));
        // As the file system keeps it: some round times to the second.
        const auto old = fs::last_write_time(dir / "rom.vhd");

        const TRunResult again = Run(hex, options);
        EXPECT_EQ(again.Outcome, TRunOutcome::Written);
        EXPECT_EQ(again.Text, "Done! Max used addr is 2 (dec), memory size is 128 bytes.");
        EXPECT_EQ(fs::last_write_time(dir / "rom.vhd"), old);

        // Any other byte, one byte more or one less: written anew.
        for (const std::string& other : {first.substr(0, first.size() - 1) + "x", first + " ",
                                         first.substr(0, first.size() - 1)}) {
            WriteFile(dir / "rom.vhd", other);
            fs::last_write_time(dir / "rom.vhd", old);
            ASSERT_EQ(Run(hex, options).Outcome, TRunOutcome::Written);
            EXPECT_EQ(ReadFile(dir / "rom.vhd"), first);
            EXPECT_NE(fs::last_write_time(dir / "rom.vhd"), old);
        }
        fs::remove(dir / "rom.vhd");
    }
}

#ifndef _WIN32 // through a POSIX shell; tests/wine/cli runs the options under Wine
// romwright-cli's option words: values in decimal or 0x hexadecimal, and a
// usage error naming the option for anything else.
class CliOptions : public testing::Test {
protected:
    int Run(const std::vector<std::string>& args)
    {
        std::string command = test::ShellQuoted(ROMWRIGHT_CLI);
        for (const auto& a : args) command += " " + test::ShellQuoted(a);
        command += " >" + test::ShellQuoted(dir / "stdout") + " 2>" + test::ShellQuoted(dir / "stderr") + " </dev/null";
        const int status = std::system(command.c_str());
        Out = ReadFile(dir / "stdout");
        Err = ReadFile(dir / "stderr");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    test::TTempDir dir;
    std::string Out, Err;
};

TEST_F(CliOptions, DecimalAndHexadecimalValuesAgree)
{
    WriteFile(dir / "in.hex", ":020000040001F9\n" + Record(0xE004, {7, 8}) + "\n");
    const std::vector<std::vector<std::string>> spellings[] = {
        {{"--base", "122880", "--fill", "255", "--size", "256"},
         {"--base=0x1e000", "--fill=0xFF", "--size=0x100"},
         {"--base", "0X1E000", "--fill", "0xff", "--size", "0x100"}},
    };
    std::string first;
    for (const auto& group : spellings)
        for (auto args : group) {
            for (const char* more : {"--extended", "--style", "sync", "--entity", "rom"}) args.push_back(more);
            args.push_back(dir / "in.hex");
            args.push_back(dir / "out.vhd");
            ASSERT_EQ(Run(args), 0) << Err;
            EXPECT_EQ(Out, "Done! Max used addr is 5 (dec), memory size is 256 bytes.\n");
            const std::string text = ReadFile(dir / "out.vhd");
            if (first.empty()) first = text;
            EXPECT_EQ(text, first);
        }
    EXPECT_NE(first.find("x\"FF\", x\"FF\", x\"FF\", x\"FF\", x\"07\", x\"08\", x\"FF\""), std::string::npos);
}

TEST_F(CliOptions, BadValuesAreUsageErrorsNamingTheOption)
{
    WriteFile(dir / "in.hex", Record(0, {1}) + "\n");
    const std::vector<std::string> rows[] = {
        {"--fill", "256"},       {"--fill", "0x100"},    {"--fill", "-1"},     {"--fill", "1k"},
        {"--fill="},             {"--base", "0x100000000"}, {"--base", "0x"},  {"--base", "12 "},
        {"--base", "99999999999999999999999"},           {"--style", "async"}, {"--style", "Sync"},
        {"--size", "auto2"},     {"--size", "0x300"},    {"--size", "100"},    {"--entity"},
        {"--fill"},
    };
    for (const auto& row : rows) {
        auto args = row;
        args.push_back(dir / "in.hex");
        args.push_back(dir / "out.vhd");
        if (row.size() == 1 && row[0].find('=') == std::string::npos) args = {dir / "in.hex", dir / "out.vhd", row[0]};
        EXPECT_EQ(Run(args), 2) << row[0];
        const std::string option = row[0].substr(0, row[0].find('='));
        EXPECT_EQ(Err.rfind("romwright-cli: " + option, 0), 0u) << Err;
        EXPECT_EQ(Out, "");
        EXPECT_FALSE(std::filesystem::exists(dir / "out.vhd"));
    }
}

#endif

} // namespace
