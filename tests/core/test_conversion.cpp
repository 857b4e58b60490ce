// The conversion as a run of the window does it: documents, sizes, line
// ends, errors and file names. What differs between systems is tested in
// test_conversion_posix.cpp and test_conversion_win32.cpp.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "conversion_test.hpp"
#include "hex_record.hpp"
#include "rom_test.hpp"
#include "romwright/conversion.hpp"
#include "run_seams.hpp"
#include "temp_dir.hpp"

using namespace romwright;
using detail::TRunTuning;
using namespace std::string_literals;
using test::Branch;
using test::Conversion;
using test::EmptyRom;
using test::ReadFile;
using test::RomWith;
using test::TRun;
using test::WriteFile;

TEST_F(Conversion, InputsWithoutDataGiveTheBareDocument)
{
    for (const char* hex : {"", ":00000001FF\r\n", ":020000040000FA\n:00000001FF\n", "\x1a:0100000041BE\r\n"}) {
        const TRun run = Run(hex);
        EXPECT_EQ(run.Result.Outcome, TRunOutcome::Written) << hex;
        EXPECT_EQ(run.Result.Text, "Done! Max used addr is 0 (dec), memory size is 128 bytes.");
        EXPECT_EQ(run.Output, EmptyRom) << hex;
    }
}

TEST_F(Conversion, MemorySizeBoundaryAndIndexes)
{
    struct TRow {
        int Index;
        const char* Hex;
        TRunOutcome Outcome;
        const char* Text;
    };
    const TRow rows[] = {
        {0, ":01007F0041", TRunOutcome::Written, "Done! Max used addr is 127 (dec), memory size is 128 bytes."},
        {-1, ":01007F0041", TRunOutcome::Written, "Done! Max used addr is 127 (dec), memory size is 128 bytes."},
        {0, ":0100800041", TRunOutcome::TooSmall, "Memory size 128 bytes is too small. Max addr is 128."},
        {-1, ":0100800041", TRunOutcome::TooSmall, "Memory size 128 bytes is too small. Max addr is 128."},
        {1, ":0100800041", TRunOutcome::Written, "Done! Max used addr is 128 (dec), memory size is 256 bytes."},
        {3, ":0103FF0041", TRunOutcome::Written, "Done! Max used addr is 1023 (dec), memory size is 1024 bytes."},
        {7, ":0140000041", TRunOutcome::TooSmall, "Memory size 16384 bytes is too small. Max addr is 16384."},
        {8, ":017FFF0041", TRunOutcome::Written, "Done! Max used addr is 32767 (dec), memory size is 32768 bytes."},
        {8, ":02FFFF004142", TRunOutcome::TooSmall, "Memory size 32768 bytes is too small. Max addr is 65536."},
    };
    for (const auto& row : rows) {
        const TRun run = Run(std::string(row.Hex) + "00\n:00000001FF\n", row.Index);
        EXPECT_EQ(run.Result.Outcome, row.Outcome) << row.Hex << " index " << row.Index;
        EXPECT_EQ(run.Result.Text, row.Text);
        EXPECT_EQ(run.Written, row.Outcome == TRunOutcome::Written);
        std::filesystem::remove(dir / "rom.vhd");
    }
    const TRun run = Run(":017FFF0041BE\n", 8);
    EXPECT_EQ(run.Output, RomWith(Branch(32767, 65), 15));
}

TEST_F(Conversion, LineEndsAndEndOfInput)
{
    const std::string expected = RomWith(Branch(0, 65) + Branch(1, 66));
    for (const char* hex : {
             ":0100000041BE\n:0100010042BC\n:00000001FF\n",       // LF
             ":0100000041BE\r\n:0100010042BC\r\n:00000001FF\r\n", // CR LF
             ":0100000041BE\n:0100010042BC",                      // no end record, no last line end
             ":0100000041B\rE\n:01000\r10042BC\r\n",              // a lone CR is dropped
             ":0100000041BE  \n:0100010042BC\t\n",                // trailing blanks
             ":0100000041BE\n:0100010042BC\n\x1a:0100020043BA\n", // Ctrl-Z ends the input
             ":0100000041BE\n:0100010042BC\x1a\n:0100020043BA\n", // also inside a line
             ":00000001FF\n:0100000041BE\n:0100010042BC\n",       // reading goes on after the end record
             ":0100000041BE\n:00FF0000AB\n:0100010042BC\n",        // a record without data
         }) {
        const TRun run = Run(hex);
        EXPECT_EQ(run.Result.Text, "Done! Max used addr is 1 (dec), memory size is 128 bytes.") << hex;
        EXPECT_EQ(run.Output, expected) << hex;
        // Tiny blocks walk the piecewise paths with the same result.
        const TRun small = Run(hex, 0, "rom.vhd", TRunTuning{3, {}});
        EXPECT_EQ(small.Output, expected) << hex;
    }
    // CR alone is no line end: the records run into one another.
    const TRun crOnly = Run(":0100000041BE\r:0100010042BC\r");
    EXPECT_EQ(crOnly.Result.Outcome, TRunOutcome::Error);
    EXPECT_EQ(crOnly.Result.Text, "''$:0'' is not a valid integer value");
}

TEST_F(Conversion, InputsOfMegabytesAgreeWithAnyReadBlock)
{
    // A full 32 KiB image written 13 times (1.2 MB), once more with one value
    // changed at the end.
    std::string image, branches;
    for (int a = 0; a < 32768; a += 16) {
        unsigned char bytes[16];
        for (int k = 0; k < 16; ++k) {
            bytes[k] = static_cast<unsigned char>((a + k) * 7 % 251);
            branches += Branch(a + k, bytes[k]);
        }
        image += test::HexRecord(a, bytes) + "\r\n";
    }
    std::string hex = ":00000001FF\n"; // shifts every later line off the block edges
    for (int copy = 0; copy < 13; ++copy) hex += image;
    const std::string conflict = hex + ":017FFF000081\n";

    for (const TRunTuning& tuning : {TRunTuning{}, TRunTuning{4099, {}}, TRunTuning{40, {}}}) {
        const TRun run = Run(hex, 8, "rom.vhd", tuning);
        EXPECT_EQ(run.Result.Text, "Done! Max used addr is 32767 (dec), memory size is 32768 bytes.");
        EXPECT_TRUE(run.Output == RomWith(branches, 15)) << "read block " << tuning.ReadBlock;
        const TRun bad = Run(conflict, 8, "other.vhd", tuning);
        EXPECT_EQ(bad.Result.Text, "Address 32767 has two values: " + std::to_string(32767 * 7 % 251) + " and 0");
        EXPECT_FALSE(bad.Written);
    }
}

// The first faulty line decides, a line holding NUL is told as not being
// text, and neither depends on where the read blocks end.
TEST_F(Conversion, FirstFaultyLineDecidesWithAnyReadBlock)
{
    const std::string notText = "The file \"" + dir / "in.hex" + "\" is not 8-bit text: it holds NUL bytes";
    using namespace std::string_literals;
    struct TRow {
        std::string Hex;
        std::string Text;
    };
    const TRow rows[] = {
        {":0100000041BE\n:01000000G1BE\n\0\n"s, "''$G1'' is not a valid integer value"},
        {":0100000041BE\n\0\n:01000000G1BE\n"s, notText},
        {":01000000G1BE\0\n"s, notText},                // a bad pair and a NUL in one line
        {":01000000G1BE" + std::string(300, '7') + "\0\n"s, notText}, // the same in a long line
        {":0100\0000041BE\n"s, notText},                // never a raw NUL in an error text
        {"\xFF\xFE:\0"s, notText},                      // UTF-16
        {"\r\n \n\t\r\r\n  :0100000041BE\n", "Memory size 128 bytes is too small. Max addr is 257."}, // blanks stay positions
        {"\r\r\r\n  \t \r\n:0100000041BE\n\n\n\r\n", "Done! Max used addr is 0 (dec), memory size is 128 bytes."},
        {std::string(5000, '\n') + std::string(5000, '\r') + "\n:0100000041BE\n" + std::string(5000, ' '),
         "Done! Max used addr is 0 (dec), memory size is 128 bytes."},
    };
    for (const auto& row : rows) {
        for (const std::size_t block : {std::size_t{1} << 18, std::size_t{1}, std::size_t{2}, std::size_t{3},
                                        std::size_t{7}, std::size_t{16}, std::size_t{61}}) {
            const TRun run = Run(row.Hex, 0, "rom.vhd", TRunTuning{block, {}});
            EXPECT_EQ(run.Result.Text, row.Text) << "read block " << block << " in row " << &row - rows;
        }
    }
}

TEST_F(Conversion, ErrorsWriteNothingAndKeepThePreviousOutput)
{
    struct TRow {
        const char* Hex;
        const char* Text;
    };
    const TRow rows[] = {
        {":0100300002CD\n:0100300005CA\n", "Address 48 has two values: 2 and 5"},
        {":01000000G1BE\n", "''$G1'' is not a valid integer value"},
        {":0100-00041BE\n", "''$00-0'' is not a valid integer value"},
        // A record whose byte count reaches into the next line is still two lines.
        {":0100000041BE\n:0E6F7420524F8C\n:06000000424344454647AA\n", "Address 0 has two values: 65 and 66"},
    };
    WriteFile(dir / "rom.vhd", "previous");
    for (const auto& row : rows) {
        WriteFile(dir / "in.hex", row.Hex);
        const TRunResult result = RunConversion(dir / "in.hex", dir / "rom.vhd", 0);
        EXPECT_EQ(result.Outcome, TRunOutcome::Error);
        EXPECT_EQ(result.Text, row.Text);
        EXPECT_EQ(ReadFile(dir / "rom.vhd"), "previous");
    }
    // Too small leaves it too; the same value twice is fine.
    EXPECT_EQ(Run(":0100800041BE\n").Output, "previous");
    EXPECT_EQ(Run(":0100300002CD\n:0100300002CD\n").Output, RomWith(Branch(48, 2)));
    ExpectOnlyFiles({"in.hex", "rom.vhd"});
}

TEST_F(Conversion, MissingInput)
{
    std::filesystem::create_directory(dir / "folder");
    for (const std::string& path : {dir / "nothing.hex", dir / "folder", std::string()}) {
        const TRunResult result = RunConversion(path, dir / "rom.vhd", 0);
        EXPECT_EQ(result.Outcome, TRunOutcome::MissingInput);
        EXPECT_EQ(result.Text, "The file \"" + path + "\" not exists. Select the valid file name, please.");
        EXPECT_FALSE(std::filesystem::exists(dir / "rom.vhd"));
    }
}

TEST_F(Conversion, EntityNameComesFromTheOutputFileName)
{
    EXPECT_EQ(ExtractEntityName("/a/b/rom.vhd"), "rom");
    EXPECT_EQ(ExtractEntityName("rom.vhd.vhd"), "rom.vhd");
    EXPECT_EQ(ExtractEntityName("/a.b/rom"), "");
    EXPECT_EQ(ExtractEntityName("/x/abcd"), "");
    test::ExpectEntityNamesAfterTheSystemsSeparators();

    EXPECT_EQ(Run(":0100000041BE\n", 0, "Boot_1.vhd").Output, RomWith(Branch(0, 65), 7, "Boot_1"));
    struct TRow {
        const char* File;
        const char* Entity;
    };
    for (const TRow row : {TRow{"rom.vhd.vhd", "rom.vhd"}, TRow{"rom", ""}, TRow{"entity.vhd", "entity"},
                           TRow{"2rom.vhd", "2rom"}, TRow{"my__rom.vhd", "my__rom"}}) {
        const TRun run = Run(":0100000041BE\n", 0, row.File);
        EXPECT_EQ(run.Result.Outcome, TRunOutcome::BadEntityName);
        EXPECT_EQ(run.Result.Text, std::string("Entity name \"") + row.Entity +
                                       "\" is not a valid VHDL identifier. Choose another output file name.");
        EXPECT_FALSE(run.Written);
    }
}

TEST_F(Conversion, TheFirstProblemInInputOrderDecides)
{
    // A NUL byte makes its line the NUL error, before or after an error on
    // that line; an error on an earlier line comes first. Blocks of any size
    // give the same outcome, also for lines longer than the block.
    const std::string nul = "The file \"" + dir / "in.hex" + "\" is not 8-bit text: it holds NUL bytes";
    const std::string longData = std::string(5000, 'A');
    struct TRow {
        std::string Hex;
        std::string Text;
    };
    const TRow rows[] = {
        {":0100000041BE\n:01000000X1BE\n\0\n"s, "''$X1'' is not a valid integer value"},
        {":0100000041BE\n:0100000042BE\n:00\0"s, "Address 0 has two values: 65 and 66"},
        {":0100000041BE\n:01000000X1B\0E\n"s, nul},
        {":0100000041BE\n:01000000\0X1BE\n:0100000042BE\n"s, nul},
        {":01000000X1" + longData + "\0\n"s, nul},
        {":01000000X1" + longData + "\n\0"s, "''$X1'' is not a valid integer value"},
        {":00000000" + longData + "G" + longData + "\x1a\0"s, "''$GA'' is not a valid integer value"},
        {":0100000041BE\n\x1a\0"s, ""},
        {"\0"s, nul},
        {"UTF-16\0\n"s, nul},
    };
    for (const auto& row : rows) {
        for (const TRunTuning& tuning : {TRunTuning{}, TRunTuning{1, {}}, TRunTuning{7, {}}, TRunTuning{64, {}}}) {
            std::filesystem::remove(dir / "rom.vhd");
            const TRun run = Run(row.Hex, 8, "rom.vhd", tuning);
            if (row.Text.empty()) {
                EXPECT_EQ(run.Result.Outcome, TRunOutcome::Written) << row.Hex.substr(0, 30);
            } else {
                EXPECT_EQ(run.Result.Text, row.Text) << row.Hex.substr(0, 30) << " block " << tuning.ReadBlock;
                EXPECT_FALSE(run.Written);
            }
        }
    }
}

TEST_F(Conversion, InputsOfOnlyLineEndsAndBlanks)
{
    for (const std::string& hex : {std::string(200'000, '\n'), std::string(200'000, '\r'), std::string(200'000, ' '),
                                   std::string(100'000, '\t') + "\r\n", std::string(70'000, ' ') + ":0100000041BE\n"}) {
        for (const TRunTuning& tuning : {TRunTuning{}, TRunTuning{5, {}}}) {
            const TRun run = Run(hex, 0, "rom.vhd", tuning);
            EXPECT_EQ(run.Result.Text, "Done! Max used addr is 0 (dec), memory size is 128 bytes.");
            EXPECT_EQ(run.Output, EmptyRom);
        }
    }
}

TEST_F(Conversion, EntityNameDropsFourCharactersNotBytes)
{
    struct TRow {
        const char* File;
        const char* Entity;
    };
    const TRow rows[] = {
        {"romabc.\xC3\xA9", "roma"},                        // two-byte character
        {"rom.\xE2\x82\xAChd", "rom"},                     // three-byte character
        {"rom\xF0\x9F\x98\x80\xF0\x9F\x98\x80.v", "rom"}, // four-byte characters
        {"\xC3\xA9\xC3\xA9.vhd", "\xC3\xA9\xC3\xA9"},     // kept characters stay whole
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", ""},         // four characters of eight bytes
        // Bytes that start no well-formed sequence are one character each.
        {"caf\xE9.vhd", "caf\xE9"},                          // Latin-1
        {"abcde\xC3", "ab"},                                 // sequence cut short
        {"ab\xC0\xAF\x63\x64", "ab"},                       // overlong form
        {"ab\x80\x80\x80\x80", "ab"},                       // stray continuation bytes
        {"abcd\xED\xA0\x80", "abc"},                        // surrogate
        {"ab\xF4\x90\x80\x80", "ab"},                       // beyond U+10FFFF
    };
    for (const TRow& row : rows) EXPECT_EQ(ExtractEntityName("/a/" + std::string(row.File)), row.Entity) << row.File;

    // The name reaches the design unit: a valid identifier once the character is gone.
    EXPECT_EQ(Run(":0100000041BE\n", 0, "bootab.\xC3\xA9").Output, RomWith(Branch(0, 65), 7, "boot"));
}

TEST_F(Conversion, OutputNamingTheInputLeavesTheInputAlone)
{
    const std::string hex = ":0100000041BE\n";
    WriteFile(dir / "rom.vhd", hex);
    test::LinkTo(dir / "rom.vhd", dir / "link.vhd");
    std::filesystem::create_hard_link(dir / "rom.vhd", dir / "hard.vhd");
    for (const std::string& out : {dir / "rom.vhd", dir / "link.vhd", dir / "hard.vhd", dir / "./rom.vhd"}) {
        const TRunResult result = RunConversion(dir / "rom.vhd", out, 0);
        EXPECT_EQ(result.Outcome, TRunOutcome::Error) << out;
        EXPECT_EQ(result.Text, "The output file \"" + out + "\" is the input file. Choose another output file name.");
        EXPECT_EQ(ReadFile(dir / "rom.vhd"), hex);
    }
}
