// The input formats in a run: the same data as Intel HEX, as S-records and as
// a binary file gives the same output and the same messages; a binary file's
// every byte is data, whatever the read block.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "elf_file.hpp"
#include "hex_record.hpp"
#include "romwright/conversion.hpp"
#include "run_seams.hpp"
#include "srec_record.hpp"
#include "temp_dir.hpp"

using namespace romwright;
using test::HexRecord;
using test::ReadFile;
using test::SrecRecord;
using test::WriteFile;

namespace {

using TBytes = std::vector<unsigned char>;

class InputFormats : public testing::Test {
protected:
    // input as the file "in", read with the options and a read block of block
    // bytes; the result and what it wrote.
    std::pair<TRunResult, std::string> Run(const std::string& input, TConversionOptions options,
                                           std::size_t block = 256 * 1024)
    {
        WriteFile(dir / "in", input);
        std::filesystem::remove(dir / "rom.vhd");
        options.KeepUnchangedOutput = true;
        detail::TRunTuning tuning;
        tuning.ReadBlock = block;
        const TRunResult result = detail::RunConversion(dir / "in", dir / "rom.vhd", options, tuning);
        return {result, std::filesystem::exists(dir / "rom.vhd") ? ReadFile(dir / "rom.vhd") : std::string()};
    }
    static TConversionOptions Input(const char* format)
    {
        TConversionOptions options;
        options.InputFormat = format;
        return options;
    }
    test::TTempDir dir;
};

TEST_F(InputFormats, BinaryBytesAreAllData)
{
    // NUL, CR, LF, Ctrl-Z and bytes above 127 are data like any other.
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    bytes += "\r\n\n\r\x1A";
    std::string hex;
    for (std::size_t at = 0; at < bytes.size(); at += 16) {
        const std::string part = bytes.substr(at, 16);
        hex += HexRecord(static_cast<int>(at), TBytes(part.begin(), part.end())) + "\n";
    }
    TConversionOptions options;
    options.MemorySizeIndex = 2;
    const auto expected = Run(hex, options);
    options.InputFormat = "binary";
    ASSERT_EQ(expected.first.Outcome, TRunOutcome::Written) << expected.first.Text;
    EXPECT_EQ(expected.first.Text, "Done! Max used addr is 260 (dec), memory size is 512 bytes.");
    // Blocks far smaller than the file, and ones that cut it anywhere.
    for (const std::size_t block : {1u, 3u, 16u, 100u, 4096u, 1u << 18}) {
        const auto binary = Run(bytes, options, block);
        EXPECT_EQ(binary.first.Text, expected.first.Text) << block;
        EXPECT_EQ(binary.second, expected.second) << block;
    }
}

TEST_F(InputFormats, BinaryLoadAndBase)
{
    struct TRow {
        std::uint32_t Load;
        std::uint32_t Base;
        bool Strict;
        bool Extended;
        const char* Text;
    };
    const TRow rows[] = {
        {0, 0, false, false, "Done! Max used addr is 2 (dec), memory size is 128 bytes."},
        {0x10, 0, false, false, "Done! Max used addr is 18 (dec), memory size is 128 bytes."},
        // Nothing for a strict reading to check, no address records.
        {0x10, 0, true, true, "Done! Max used addr is 18 (dec), memory size is 128 bytes."},
        {0x80000000, 0x80000000, false, false, "Done! Max used addr is 2 (dec), memory size is 128 bytes."},
        {0x80000010, 0x80000000, false, false, "Done! Max used addr is 18 (dec), memory size is 128 bytes."},
        // Past 0xFFFFFFFF the bytes go on at 0, as Intel HEX's do.
        {0xFFFFFFFF, 0xFFFFFFF0, false, false, "Address 0 (0x0) is below the base address 4294967280 (0xFFFFFFF0)"},
        {0x0F, 0x10, false, false, "Address 15 (0xF) is below the base address 16 (0x10)"},
        {0x7F, 0, false, false, "Memory size 128 bytes is too small. Max addr is 129."},
        {0xFFFFFFFF, 0, false, false, "Memory size 128 bytes is too small. Max addr is 4294967295."},
    };
    for (const TRow& row : rows) {
        TConversionOptions options = Input("binary");
        options.Load = row.Load;
        options.Base = row.Base;
        options.Strict = row.Strict;
        options.Extended = row.Extended;
        const auto run = Run("\x01\x02\x03", options);
        EXPECT_EQ(run.first.Text, row.Text) << row.Load << " " << row.Base;
        if (run.first.Outcome == TRunOutcome::Written) {
            EXPECT_NE(run.second.find("when " + std::to_string(row.Load - row.Base + 2) + " => MemData <= 3;"),
                      std::string::npos);
        }
    }
    // An empty file holds no data.
    EXPECT_EQ(Run("", Input("binary")).first.Text, "Done! Max used addr is 0 (dec), memory size is 128 bytes.");
    // --load is for binary input alone.
    TConversionOptions hex;
    hex.Load = 0x40;
    EXPECT_EQ(Run(HexRecord(0, TBytes{1}), hex).first.Text, "Done! Max used addr is 0 (dec), memory size is 128 bytes.");
}

TEST_F(InputFormats, SrecordsAndHexAgree)
{
    // Random records, with conflicts now and then, as Intel HEX and as
    // S-records of every address size: the same outcome, text and output,
    // for lenient and strict runs, whole lines and lines in pieces.
    std::mt19937 random(11);
    for (int round = 0; round < 40; ++round) {
        std::string hex;
        std::string srec[3];
        const int records = static_cast<int>(random() % 30);
        for (int r = 0; r < records; ++r) {
            TBytes data(random() % 24);
            for (auto& b : data) b = static_cast<unsigned char>(random() % 3);
            const int address = static_cast<int>(random() % 300);
            hex += HexRecord(address, data) + "\n";
            for (int type = 1; type <= 3; ++type) srec[type - 1] += SrecRecord(type, address, data) + "\r\n";
        }
        hex += ":00000001FF\n";
        srec[0] += SrecRecord(5, static_cast<std::uint32_t>(records), {}) + "\n" + SrecRecord(9, 0, {});
        srec[1] += SrecRecord(8, 0, {});
        srec[2] += SrecRecord(7, 0, {});
        TConversionOptions options;
        options.MemorySizeIndex = round % 3;
        options.Base = round % 4 == 0 ? 0x20 : 0;
        options.Strict = round % 2 == 1;
        options.Extended = round % 5 == 0;
        const auto expected = Run(hex, options);
        options.InputFormat = "srec";
        for (const std::string& input : srec) {
            for (const std::size_t block : {256u * 1024, 7u}) {
                if (options.Strict && block < 64) continue;
                const auto got = Run(input, options, block);
                EXPECT_EQ(got.first.Outcome, expected.first.Outcome) << input;
                EXPECT_EQ(got.first.Text, expected.first.Text) << input;
                EXPECT_EQ(got.second, expected.second) << input;
            }
        }
    }
}

TEST_F(InputFormats, AnAddressGivenTwoValuesStopsEveryFormat)
{
    const std::string text = "Address 17 has two values: 2 and 9";
    EXPECT_EQ(Run(HexRecord(0x10, TBytes{1, 2}) + "\n" + HexRecord(0x11, TBytes{9}) + "\n", {}).first.Text, text);
    for (const bool strict : {false, true}) {
        TConversionOptions options = Input("srec");
        options.Strict = strict;
        const auto run = Run(SrecRecord(1, 0x10, TBytes{1, 2}) + "\n" + SrecRecord(3, 0x11, TBytes{9}) + "\n", options);
        EXPECT_EQ(run.first.Outcome, TRunOutcome::Error);
        EXPECT_EQ(run.first.Text, text);
        EXPECT_FALSE(std::filesystem::exists(dir / "rom.vhd"));
    }
    // With a base or extended records the message names the input address too.
    TConversionOptions based;
    based.Base = 0x8000;
    EXPECT_EQ(Run(HexRecord(0x8010, TBytes{1, 2}) + "\n" + HexRecord(0x8011, TBytes{9}) + "\n", based).first.Text,
              "Address 17 (input address 0x8011) has two values: 2 and 9");
    based = Input("binary");
    based.Base = 0x10;
    based.Load = 0x20;
    EXPECT_EQ(Run(std::string("ab"), based).first.Text, "Done! Max used addr is 17 (dec), memory size is 128 bytes.");
    TConversionOptions extended;
    extended.Extended = true;
    EXPECT_EQ(Run(HexRecord(0x11, TBytes{2}) + "\n" + HexRecord(0x11, TBytes{9}) + "\n", extended).first.Text,
              "Address 17 (input address 0x11) has two values: 2 and 9");
    // The same value again is no conflict.
    const auto again = Run(SrecRecord(1, 0x10, TBytes{1, 2}) + "\n" + SrecRecord(2, 0x11, TBytes{2}) + "\n", Input("srec"));
    EXPECT_EQ(again.first.Text, "Done! Max used addr is 17 (dec), memory size is 128 bytes.");
}

TEST_F(InputFormats, SrecordErrorsAsTheRunShowsThem)
{
    TConversionOptions options = Input("srec");
    EXPECT_EQ(Run("S1040010G1AA\n", options).first.Text, "''$G1'' is not a valid integer value");
    options.Base = 0x11;
    EXPECT_EQ(Run(SrecRecord(1, 0x10, TBytes{1, 2}), options).first.Text,
              "Address 16 (0x10) is below the base address 17 (0x11)");
    options.Strict = true;
    EXPECT_EQ(Run(SrecRecord(1, 0x11, TBytes{1}) + "\nS1040010G1AA\n", options).first.Text,
              "line 2: 'G' at position 9 is not a hexadecimal digit");
    // S-records hold no NUL, as no text does.
    EXPECT_EQ(Run(SrecRecord(1, 0x11, TBytes{1}) + std::string(1, '\0') + "\n", options).first.Text,
              "The file \"" + dir / "in" + "\" is not 8-bit text: it holds NUL bytes");
    EXPECT_FALSE(std::filesystem::exists(dir / "rom.vhd"));
}

// Through the run: the same ROM as the HEX of its segments whatever the read
// block; a broken ELF writes nothing and is a problem of the input in no
// line; an ELF read as binary is data all the same, with a warning.
TEST_F(InputFormats, ElfThroughTheRun)
{
    test::TElf elf;
    elf.Phs = {{1, 0, 0x2000, 0x10, 3, 8}, {1, 0, 0x40, 0x40, 2, 2}};
    elf.Phs[0].Offset = elf.TailAt();
    elf.Phs[1].Offset = elf.TailAt() + 3;
    elf.Tail = "\x01\x02\x03\x04\x05";
    const std::string bytes = elf.Bytes();
    TConversionOptions options;
    const auto hex = Run(HexRecord(0x10, TBytes{1, 2, 3}) + "\n" + HexRecord(0x40, TBytes{4, 5}) + "\n", options);
    options.InputFormat = "elf";
    for (const std::size_t block : {1u, 64u, 1u << 18}) {
        const auto run = Run(bytes, options, block);
        EXPECT_EQ(run.first.Text, "Done! Max used addr is 65 (dec), memory size is 128 bytes.") << block;
        EXPECT_EQ(run.second, hex.second) << block;
        EXPECT_TRUE(run.first.Warnings.empty());
    }

    const auto broken = Run(bytes.substr(0, 60), options);
    EXPECT_EQ(broken.first.Text,
              "The program header table (offset 0x34, 2 of 32 bytes) runs past the end of the file (60 bytes)");
    EXPECT_TRUE(broken.first.InInput);
    EXPECT_EQ(broken.first.Line, 0u);
    EXPECT_TRUE(broken.second.empty());

    const std::string warning = "it begins as an ELF file does (7F 45 4C 46), and binary input takes every byte of it: "
                                "--input elf loads its segments at their load addresses";
    struct TRow {
        const char* Format;
        std::string Input;
        TRunOutcome Outcome;
        bool Warned;
    };
    const TRow rows[] = {
        {"binary", bytes, TRunOutcome::Written, true},
        {"binary", bytes + std::string(200, '\0'), TRunOutcome::TooSmall, true},
        {"binary", bytes.substr(0, 4), TRunOutcome::Written, true},
        {"binary", bytes.substr(0, 3), TRunOutcome::Written, false},
        {"binary", "ELF" + bytes, TRunOutcome::Written, false},
        {"ihex", bytes, TRunOutcome::Error, false},
    };
    for (const TRow& row : rows) {
        const TRunResult run = Run(row.Input, Input(row.Format)).first;
        EXPECT_EQ(run.Outcome, row.Outcome) << run.Text;
        EXPECT_EQ(run.Warnings, row.Warned ? std::vector<std::string>{warning} : std::vector<std::string>{})
            << row.Format << row.Input.size();
    }
}

// Without a format asked for, an ELF and S-records are known by their first
// bytes; everything else is read as Intel HEX, as it always was.
TEST_F(InputFormats, DetectedByTheFirstBytes)
{
    test::TElf elf;
    elf.Phs = {{1, 0, 0, 0x10, 2, 2}};
    elf.Phs[0].Offset = elf.TailAt();
    elf.Tail = "\x01\x02";
    const std::string srec = SrecRecord(1, 0x10, TBytes{1, 2}) + "\n";
    struct TRow {
        std::string Input;
        const char* ReadAs;
    };
    const TRow rows[] = {
        {elf.Bytes(), "elf"},
        {srec, "srec"},
        {SrecRecord(3, 0x10, TBytes{1, 2}) + "\n", "srec"},
        {HexRecord(0x10, TBytes{1, 2}) + "\n", "ihex"},
        // Lower case: for the S-record reading to refuse, not read as Intel HEX.
        {"s" + srec.substr(1), "srec"},
        {" " + srec, "ihex"},
        {"S", "ihex"},
        {"\x7F" "EL", "ihex"},
        {"", "ihex"},
    };
    TConversionOptions detect;
    detect.DetectInput = true;
    for (const TRow& row : rows) {
        const auto detected = Run(row.Input, detect);
        const auto asked = Run(row.Input, Input(row.ReadAs));
        EXPECT_EQ(detected.first.Text, asked.first.Text) << row.ReadAs << " " << row.Input.substr(0, 8);
        EXPECT_EQ(detected.second, asked.second) << row.ReadAs << " " << row.Input.substr(0, 8);
    }
}

} // namespace
