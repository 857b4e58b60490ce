// The run with a build flow's options: on the image and the writer, strict
// records, and outputs left alone when their bytes would not change.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "hex_record.hpp"
#include "romwright/conversion.hpp"
#include "run_seams.hpp"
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

// As the command line runs it.
TConversionOptions WithKeep(TConversionOptions options)
{
    options.KeepUnchangedOutput = true;
    return options;
}

class BuildFlow : public testing::Test {
protected:
    TRunResult Run(const std::string& hex, const TConversionOptions& options, const std::string& name = "rom.vhd")
    {
        WriteFile(dir / "in.hex", hex);
        return RunConversion(dir / "in.hex", dir / name, WithKeep(options));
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
            const TRunResult flow = RunConversion(dir / "in.hex", dir / "flow.vhd", WithKeep(options));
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

// The end record closes a strict file: what follows it, but for the blank
// lines and the Ctrl-Z DOS tools leave, is refused, and so is a file without
// one. The lenient reading keeps taking data after it.
TEST_F(BuildFlow, StrictReadingKeepsToTheEndRecord)
{
    const std::string data = Record(0x10, {1, 2, 3});
    const std::string end = ":00000001FF";
    struct TRow {
        const char* Name;
        std::string Input;
        std::string Text;
    };
    const TRow rows[] = {
        {"data after the end", data + "\n" + end + "\n" + data + "\n", "line 3: a record after the end-of-file record"},
        {"a second end", data + "\n" + end + "\n\n" + end + "\n", "line 4: a second end-of-file record"},
        // Blank lines the reader hands on as one still count one by one.
        {"data after blank lines", data + "\n" + end + "\n\n \n\t\n" + data + "\n",
         "line 6: a record after the end-of-file record"},
        {"no end", data + "\n" + data + "\n", "line 2: no end-of-file record"},
        {"an empty file", "", "line 0: no end-of-file record"},
        {"an end with an address", data + "\n:00001001EF\n", "line 2: record type 01 with address 0010, not 0000"},
        {"a segment record with an address", ":020010021000DC\n" + data + "\n" + end,
         "line 1: record type 02 with address 0010, not 0000"},
        {"a DOS tail", data + "\r\n" + end + "\r\n\r\n \t\r\n\x1A", "Done! Max used addr is 18 (dec), memory size is 128 bytes."},
    };
    TConversionOptions strict;
    strict.Strict = true;
    for (const TRow& row : rows) EXPECT_EQ(Run(row.Input, strict).Text, row.Text) << row.Name;
    EXPECT_EQ(Run(data + "\n" + end + "\n" + Record(0x40, {9}) + "\n", {}).Text,
              "Done! Max used addr is 64 (dec), memory size is 128 bytes.");
}

// Addresses as the Intel HEX format defines them: a record that runs past
// its segment's end goes on at the segment's start; linear addresses wrap at
// 4 GiB; an extended address record of another length than two bytes is
// refused, naming its line.
TEST_F(BuildFlow, ExtendedAddressesWrapAsTheFormatDefines)
{
    std::vector<unsigned char> sixteen(16);
    for (std::size_t k = 0; k < 16; ++k) sixteen[k] = static_cast<unsigned char>(k + 1);
    const std::string across = Record(0xFFF8, sixteen);
    TConversionOptions options;
    options.Extended = true;

    // Segment 0xFFFF starts at 0xFFFF0: the last eight bytes go there.
    options.Base = 0xFFFF0;
    options.AutoSize = true;
    ASSERT_EQ(Run(":02000002FFFFFE\n" + across + "\n", options).Outcome, TRunOutcome::Written);
    const std::string text = ReadFile(dir / "rom.vhd");
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(Branch(text, 0xFFF8 + k), k + 1) << k;
        EXPECT_EQ(Branch(text, k), k + 9) << k;
    }
    EXPECT_EQ(Branch(text, 0x10000), -1);
    // Where the segment's start lies below the base, that is the error.
    options.Base = 0x108000;
    EXPECT_EQ(Run(":02000002FFFFFE\n" + across + "\n", options).Text,
              "Address 1048560 (0xFFFF0) is below the base address 1081344 (0x108000)");

    // Linear addresses past 0xFFFFFFFF start again at 0.
    options.Base = 0xFFFFFFF8;
    EXPECT_EQ(Run(":02000004FFFFFC\n" + across + "\n", options).Text,
              "Address 0 (0x0) is below the base address 4294967288 (0xFFFFFFF8)");

    // Extended address records of the wrong length, with and without --strict.
    options.Base = 0;
    for (const bool strict : {false, true}) {
        options.Strict = strict;
        EXPECT_EQ(Run(":0100000400FB\n" + across + "\n:00000001FF\n", options).Text,
                  "line 1: record type 04 needs 2 data bytes, not 1");
        EXPECT_EQ(Run(":00000004FC\n:00000001FF\n", options).Text, "line 1: record type 04 needs 2 data bytes, not 0");
        EXPECT_EQ(Run(":03000002001000EB\n:00000001FF\n", options).Text,
                  "line 1: record type 02 needs 2 data bytes, not 3");
    }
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
    options.DigitsByPosition = true;
    EXPECT_EQ(Run(":02000004003\n", options).Text, "too short for a record (12 characters, at least 13)");
    EXPECT_EQ(Run(":0200000400G3F7\n", options).Text, "'G' at position 12 is not a hexadecimal digit");
}

TEST_F(BuildFlow, AutoSizeFillAndEntityName)
{
    TConversionOptions options;
    options.AutoSize = true;
    // The table's sizes, then powers of two up to 16 MiB (extended linear
    // records reach past 64 KiB).
    const std::pair<int, int> sizes[] = {{0, 128},         {127, 128},       {128, 256},     {4096, 8192},
                                         {32767, 32768},   {32768, 65536},   {65535, 65536}, {65536, 131072},
                                         {0xFFFFFF, 1 << 24}};
    options.Extended = true;
    for (const auto& [addr, bytes] : sizes) {
        const TRunResult result =
            Run(Record(0, {static_cast<unsigned char>(addr >> 24), static_cast<unsigned char>(addr >> 16)}, 4) + "\n" +
                    Record(addr & 0xFFFF, {1}),
                options);
        EXPECT_EQ(result.Text, "Done! Max used addr is " + std::to_string(addr) + " (dec), memory size is " +
                                   std::to_string(bytes) + " bytes.");
        EXPECT_NE(ReadFile(dir / "rom.vhd").find("AddrSize : natural := " + std::to_string(std::countr_zero(
                                                     static_cast<unsigned>(bytes))) + ";"),
                  std::string::npos);
    }
    EXPECT_EQ(Run(Record(0, {1, 0}, 4) + "\n" + Record(0, {1}), options).Text,
              "Memory size 16777216 bytes is too small. Max addr is 16777216.");
    options.Extended = false;

    options.Fill = 165;
    options.EntityName = "Boot_Rom2";
    ASSERT_EQ(Run(Record(3, {1}), options, "x.vhd").Outcome, TRunOutcome::Written);
    const std::string text = ReadFile(dir / "x.vhd");
    EXPECT_NE(text.find("      when others => MemData <= 165;\r\n"), std::string::npos);
    EXPECT_NE(text.find("entity Boot_Rom2 is\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nend Boot_Rom2_0;\r\n"), std::string::npos);

    options.Style = "sync";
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

TEST_F(BuildFlow, UnchangedOutputKeepsItsModificationTime)
{
    namespace fs = std::filesystem;
    const std::string hex = Record(0, {1, 2, 3}) + "\n";
    struct TRow {
        const char* Format;
        const char* Style;
        std::uint32_t MemoryBytes; // 0: the default size
        const char* Done;
    };
    // A large output is compared in many reads: a difference at its very
    // end, or a byte more or less, is found there too.
    const TRow rows[] = {
        {"vhdl", "case", 0, "Done! Max used addr is 2 (dec), memory size is 128 bytes."},
        {"vhdl", "sync", 0, "Done! Max used addr is 2 (dec), memory size is 128 bytes."},
        {"mem", "", 1 << 20, "Done! Max used addr is 2 (dec), memory size is 1048576 bytes."},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Format + std::string(" ") + row.Style);
        TConversionOptions options;
        options.Format = row.Format;
        options.Style = row.Style;
        options.MemoryBytes = row.MemoryBytes;
        ASSERT_EQ(Run(hex, options).Outcome, TRunOutcome::Written);
        const std::string first = ReadFile(dir / "rom.vhd");
        fs::last_write_time(dir / "rom.vhd", fs::file_time_type::clock::now() - std::chrono::hours(24));
        // As the file system keeps it: some round times to the second.
        const auto old = fs::last_write_time(dir / "rom.vhd");

        const TRunResult again = Run(hex, options);
        EXPECT_EQ(again.Outcome, TRunOutcome::Written);
        EXPECT_EQ(again.Text, row.Done);
        EXPECT_EQ(fs::last_write_time(dir / "rom.vhd"), old);

        // Any other byte, one byte more or one less: written anew.
        for (const std::string& other : {first.substr(0, first.size() - 1) + "x", first + " ",
                                         first.substr(0, first.size() - 1)}) {
            WriteFile(dir / "rom.vhd", other);
            fs::last_write_time(dir / "rom.vhd", old);
            ASSERT_EQ(Run(hex, options).Outcome, TRunOutcome::Written);
            EXPECT_TRUE(ReadFile(dir / "rom.vhd") == first);
            EXPECT_NE(fs::last_write_time(dir / "rom.vhd"), old);
        }
        fs::remove(dir / "rom.vhd");
    }
}

// A read-only output meets the same outcome whether its bytes would change or
// not: the rights decide, never the content (refused on Windows and for an
// unprivileged user, replaced by root on POSIX).
TEST_F(BuildFlow, TheRightsNotTheBytesDecideAboutAReadOnlyOutput)
{
    namespace fs = std::filesystem;
    const std::string hex = Record(0, {1, 2, 3}) + "\n";
    ASSERT_EQ(Run(hex, {}).Outcome, TRunOutcome::Written);
    const std::string written = ReadFile(dir / "rom.vhd");
    std::vector<TRunResult> results;
    for (const std::string& held : {written, written + " "}) {
        fs::permissions(dir / "rom.vhd", fs::perms::all);
        WriteFile(dir / "rom.vhd", held);
        fs::permissions(dir / "rom.vhd", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        results.push_back(Run(hex, {}));
        if (results.back().Outcome != TRunOutcome::Written) {
            EXPECT_EQ(ReadFile(dir / "rom.vhd"), held);
        }
    }
    fs::permissions(dir / "rom.vhd", fs::perms::all);
    EXPECT_EQ(results[0].Outcome, results[1].Outcome) << results[0].Text << " / " << results[1].Text;
    EXPECT_EQ(results[0].Text, results[1].Text);
    if (results[0].Outcome != TRunOutcome::Written) {
        EXPECT_TRUE(results[0].Text.starts_with("Cannot create file \"" + dir / "rom.vhd" + "\". ")) << results[0].Text;
    }
}

} // namespace

// A problem in the input leaves the run with its line apart from the text
// (for the command line's "FILE:LINE: "): counted only once the reading has
// failed, from the input's start to where it failed, the same whether the
// line came whole or in pieces. The window's text stays as it was; the
// command line tells a lenient reading's bad field by the character at fault.
TEST_F(BuildFlow, AProblemInTheInputNamesItsLine)
{
    const std::string good = Record(0, {1, 2});
    const std::string end = ":00000001FF";
    struct TRow {
        const char* Name;
        std::string Input;
        std::string Format;
        bool Strict;
        std::uint32_t Base;
        std::uint64_t Line;
        std::string Problem;
        std::string Text; // empty: the problem
        std::string ByPosition = {}; // the problem with DigitsByPosition, empty: the same
    };
    const std::string longData(300000, 'A');
    const TRow rows[] = {
        {"lenient, a bad address", good + "\n" + good + "\r\n:0100G00041BE\n", "ihex", false, 0, 3,
         "''$00G0'' is not a valid integer value", "", "'G' at position 6 is not a hexadecimal digit"},
        {"lenient, two values", good + "\n\n\n  \n" + Record(1, {7}) + "\n", "ihex", false, 0, 5,
         "Address 1 has two values: 2 and 7", ""},
        {"lenient, a lone CR ends no line", "\r" + good + "\n\r\r:01000000ZZBE\n", "ihex", false, 0, 2,
         "''$ZZ'' is not a valid integer value", "", "'Z' at position 10 is not a hexadecimal digit"},
        {"lenient, a NUL", good + "\n" + std::string("\0", 1) + "\n", "ihex", false, 0, 2,
         "The file \"" + dir / "in.hex" + "\" is not 8-bit text: it holds NUL bytes", ""},
        {"lenient, a line in pieces", good + "\n" + ":FF001000" + longData + "ZZ00\n", "ihex", false, 0, 2,
         "''$ZZ'' is not a valid integer value", "", "'Z' at position 300010 is not a hexadecimal digit"},
        {"lenient, a blank in the data of a line in pieces", good + "\n" + ":FF001000" + longData + "A A00\n", "ihex",
         false, 0, 2, "''$A '' is not a valid integer value", "", "' ' at position 300011 is not a hexadecimal digit"},
        {"lenient, below the base", good + "\n" + good + "\n", "ihex", false, 1, 1,
         "Address 0 (0x0) is below the base address 1 (0x1)", ""},
        {"strict, a bad digit", good + "\n" + good + "\n:0G00000041BE\n", "ihex", true, 0, 3,
         "'G' at position 3 is not a hexadecimal digit", "line 3: 'G' at position 3 is not a hexadecimal digit"},
        {"strict, a line in pieces", good + "\n" + ":FF000000" + longData + "\n", "ihex", true, 0, 2,
         "too long for a record", "line 2: too long for a record"},
        {"strict, no end", good + "\n" + good + "\n", "ihex", true, 0, 2, "no end-of-file record",
         "line 2: no end-of-file record"},
        {"strict, an empty file", "", "ihex", true, 0, 0, "no end-of-file record", "line 0: no end-of-file record"},
        {"S-records, a bad address", "S1060010010203E3\nS10400G041AA\n", "srec", false, 0, 2,
         "''$00G0'' is not a valid integer value", "", "'G' at position 7 is not a hexadecimal digit"},
        {"S-records, a head the line cuts short", "S1060010010203E3\nS1040  \n", "srec", false, 0, 2,
         "''$0  '' is not a valid integer value", "", "' ' at position 6 is not a hexadecimal digit"},
        {"S-records, a head the line cuts shorter", "S1060010010203E3\nS1040\n", "srec", false, 0, 2,
         "''$0'' is not a valid integer value", "", "too short for a record (5 characters, at least 8)"},
        {"S-records strict, a miscount", "S1060010010203E3\nS5030002FA\n", "srec", true, 0, 2,
         "record count 2 does not match the 1 data records before it",
         "line 2: record count 2 does not match the 1 data records before it"},
        {"binary, below the base", "\n\n\nAB", "binary", false, 8, 0,
         "Address 0 (0x0) is below the base address 8 (0x8)", ""},
    };
    for (const TRow& row : rows) {
        for (const std::size_t block : {std::size_t{256 * 1024}, std::size_t{64}})
            for (const bool byPosition : {false, true}) {
                WriteFile(dir / "in.hex", row.Input);
                TConversionOptions options;
                options.InputFormat = row.Format;
                options.Strict = row.Strict;
                options.Base = row.Base;
                options.DigitsByPosition = byPosition;
                detail::TRunTuning tuning;
                tuning.ReadBlock = block;
                const TRunResult result = detail::RunConversion(dir / "in.hex", dir / "rom.vhd", options, tuning);
                const std::string name = row.Name + std::string(" in a block of ") + std::to_string(block) +
                                         (byPosition ? ", by position" : "");
                const std::string problem = byPosition && !row.ByPosition.empty() ? row.ByPosition : row.Problem;
                EXPECT_EQ(result.Outcome, TRunOutcome::Error) << name;
                EXPECT_TRUE(result.InInput) << name;
                EXPECT_EQ(result.Line, row.Line) << name;
                EXPECT_EQ(result.Problem, problem) << name;
                EXPECT_EQ(result.Text, row.Text.empty() ? problem : row.Text) << name;
            }
    }

    // Problems that are not in what the input holds name no place.
    const TRunResult tooSmall = Run(Record(0x80, {1}) + "\n", {});
    EXPECT_EQ(tooSmall.Outcome, TRunOutcome::TooSmall);
    EXPECT_FALSE(tooSmall.InInput);
    EXPECT_EQ(tooSmall.Line, 0u);
    const TRunResult missing = RunConversion(dir / "none.hex", dir / "rom.vhd", TConversionOptions{});
    EXPECT_FALSE(missing.InInput);
}
