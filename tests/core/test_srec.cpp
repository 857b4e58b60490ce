// The S-record reader: every case read whole and, leniently, with read blocks
// so small that its lines come in pieces, which must not change the outcome;
// strictly with the line's number in every message. What follows a record's
// head is read as in Intel HEX: test_records.cpp has those cases for both.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "input/record_rules.hpp"
#include "input/srec.hpp"
#include "case_name.hpp"
#include "rom_test.hpp"
#include "romwright/errors.hpp"
#include "srec_record.hpp"

using namespace romwright;
using test::SrecRecord;

namespace {

constexpr int Capacity = 1 << 17;

// input read through a block of blockSize bytes, as a run reads it.
std::string Read(const std::string& input, bool strict, std::size_t blockSize, std::uint32_t base = 0)
{
    test::TTestImage image(Capacity);
    std::vector<char> block(blockSize);
    TInputSource source("in.srec", input);
    TReadOptions options;
    options.Base = base;
    options.Strict = strict;
    std::string error;
    try {
        ReadSrec(source, block, image, options);
    } catch (const EInputError& e) {
        // As a run shows it, the line counted from the error's place.
        error = e.what();
        if (e.Numbered) {
            const std::uint64_t line = e.Where == EInputError::TWhere::Offset ? LineOfOffset(source, e.At, block) : 0;
            error = LineProblemText(line, error);
        }
    }
    return test::Outcome(image, error);
}

constexpr std::size_t WholeLines = 1 << 16;

std::string Repeated(const std::string& text, int times)
{
    std::string all;
    for (int i = 0; i < times; ++i) all += text;
    return all;
}

struct TCase {
    const char* Name;
    std::string Input;
    std::string Lenient;
    const char* Strict; // nullptr: as the lenient reading
    std::uint32_t Base = 0;
};

const TCase Cases[] = {
    {"S1 record", "S1060010010203E3", "16: 01 02 03", nullptr},
    {"S2 and S3 records", "S206012345AABB2B\nS3060001FFF00900", "74565: AA BB | 131056: 09", nullptr},
    {"lower case digits", "S206012345aabb2b", "74565: AA BB", nullptr},
    {"line ends CR LF and none at the end", "S1060010010203E3\r\nS1040020419A\r\nS9030000FC",
     "16: 01 02 03 | 32: 41", nullptr},
    {"header, count and start records",
     "S00600004844521B\nS1060010010203E3\nS206012345AABB2B\nS3060001FFF00900\nS5030003F9\nS9030000FC",
     "16: 01 02 03 | 74565: AA BB | 131056: 09", nullptr},
    // One termination record ends the records, as one end-of-file record does.
    {"every record type without data", "S00600004844521B\nS604000000FB\nS705800000007A\nS80401234592\nS9030000FC",
     "", "! line 4: a second termination record"},
    {"24-bit count record", "S1060010010203E3\nS206012345AABB2B\nS3060001FFF00900\nS604000003F8",
     "16: 01 02 03 | 74565: AA BB | 131056: 09", nullptr},
    {"count record that miscounts", "S1060010010203E3\nS5030002FA", "16: 01 02 03",
     "16: 01 02 03 ! line 2: record count 2 does not match the 1 data records before it"},
    {"count record before the data", "S5030001FB\nS1060010010203E3", "16: 01 02 03",
     "! line 1: record count 1 does not match the 0 data records before it"},
    {"32-bit addresses from a base", "S30780000000112245\nS705800000007A", "0: 11 22", nullptr, 0x80000000},
    {"the base itself is ROM address 0", "S1060010010203E3", "0: 01 02 03", nullptr, 0x10},
    {"below the base", "S1060FFE010203E6", "! Address 4094 (0xFFE) is below the base address 4096 (0x1000)",
     nullptr, 0x1000},
    {"no wrap past FFFF", "S105FFFFAABB97", "65535: AA BB", nullptr},
    {"past FFFFFFFF on at 0", "S307FFFFFFFF0102F9", "0: 02 | max 4294967295", nullptr},
    {"zero data bytes", "S30500000000FA", "", nullptr},
    {"a record of 250 data bytes", SrecRecord(1, 0x100, std::vector<unsigned char>(250, 0x5A)),
     "256:" + Repeated(" 5A", 250), nullptr},
    {"same value twice", "S104001041AA\nS1050010414267\nS104001142A8", "16: 41 42", nullptr},
    {"two values for one address", "S104001041AA\nS104001002E9", "16: 41 ! Address 16 has two values: 65 and 2",
     nullptr},
    {"trailing blanks and tabs", "S104001041AA \t \nS1040020419A\t", "16: 41 | 32: 41", nullptr},
    {"blank lines", "S1060010010203E3\n\n  \t\nS1040020419A", "16: 01 02 03 | 32: 41",
     "16: 01 02 03 ! line 2: empty line, not a record"},
    {"byte count not compared", "S1FF001041AA", "16: 41",
     "! line 1: byte count 255 does not match the 4 bytes after it on the line"},
    {"checksum not compared", "S104001041AB", "16: 41", "! line 1: checksum AB does not add up (AA would)"},
    {"odd character after the data", "S104001041AAB", "16: 41", "! line 1: odd number of hexadecimal digits"},
    {"other character after the data", "S1060010010203E3\x01", "16: 01 02 03",
     "! line 1: byte 0x01 at position 17 is not a hexadecimal digit"},
    {"blank inside the checksum", "S104001041 AA", "16: 41",
     "! line 1: ' ' at position 11 is not a hexadecimal digit"},
    {"blank in a data pair ends after earlier bytes", "S106001041 24323",
     "16: 41 ! ''$ 2'' is not a valid integer value", "! line 1: ' ' at position 11 is not a hexadecimal digit"},
    {"blank between data and checksum", "S104001041 AAFF", "16: 41 ! ''$ A'' is not a valid integer value",
     "! line 1: ' ' at position 11 is not a hexadecimal digit"},
    {"sign in a data pair", "S10500104+2A67", "! ''$4+'' is not a valid integer value",
     "! line 1: '+' at position 10 is not a hexadecimal digit"},
    {"bad address digit", "S10400G041AA", "! ''$00G0'' is not a valid integer value",
     "! line 1: 'G' at position 7 is not a hexadecimal digit"},
    {"blank in the address", "S103 001041AA", "! ''$ 001'' is not a valid integer value",
     "! line 1: ' ' at position 5 is not a hexadecimal digit"},
    {"address cut short", "S206012", "! ''$012'' is not a valid integer value",
     "! line 1: too short for a record (7 characters, at least 12)"},
    {"address of blanks at the line's end", "S10300  ", "! ''$00  '' is not a valid integer value",
     "! line 1: too short for a record (6 characters, at least 10)"},
    {"type alone", "S1", "! ''$'' is not a valid integer value",
     "! line 1: too short for a record (2 characters, at least 10)"},
    {"start code alone", "S", "", "! line 1: too short for a record (1 characters, at least 10)"},
    {"S4 is reserved", "S1060010010203E3\nS4030000FC", "16: 01 02 03",
     "16: 01 02 03 ! line 2: unknown record type '4'"},
    {"no type digit", "SX030000FC", "", "! line 1: unknown record type 'X'"},
    {"no start code", "X1060010010203E3", "", "! line 1: no start code 'S' (found 'X')"},
    // Refused, as srec_cat refuses it, not passed over into a ROM of fill.
    {"lower case start code", "s1060010010203e3", "! start code 's' in lower case; S-records start with 'S'",
     "! line 1: no start code 'S' (found 's')"},
    {"lower case start code after data", "S1060010010203E3\ns9030000fc",
     "16: 01 02 03 ! start code 's' in lower case; S-records start with 'S'",
     "16: 01 02 03 ! line 2: no start code 'S' (found 's')"},
    {"start record with data", "S904000005F6", "", "! line 1: record type S9 needs 0 data bytes, not 1"},
    {"count record with data", "S50400010AF0", "", "! line 1: record type S5 needs 0 data bytes, not 1"},
    {"S0 header with any data", "S00600004844521B", "", nullptr},
};

} // namespace

class SrecTable : public testing::TestWithParam<TCase> {};

TEST_P(SrecTable, Lenient)
{
    const TCase& c = GetParam();
    EXPECT_EQ(Read(c.Input, false, WholeLines, c.Base), c.Lenient);
}

TEST_P(SrecTable, LenientInPieces)
{
    const TCase& c = GetParam();
    for (const std::size_t block : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 11u, 16u})
        EXPECT_EQ(Read(c.Input, false, block, c.Base), c.Lenient) << "block " << block;
}

TEST_P(SrecTable, Strict)
{
    const TCase& c = GetParam();
    // With a termination record too, which a strict reading then takes last.
    bool ended = false;
    for (const char* end : {"S7", "S8", "S9"}) ended |= c.Input.starts_with(end) || c.Input.find(std::string("\n") + end) != std::string::npos;
    const std::string input = ended ? c.Input : c.Input + (c.Input.ends_with('\n') ? "" : "\n") + "S9030000FC";
    EXPECT_EQ(Read(input, true, WholeLines, c.Base), c.Strict ? std::string(c.Strict) : c.Lenient);
}

INSTANTIATE_TEST_SUITE_P(Lines, SrecTable, testing::ValuesIn(Cases),
                         [](const auto& info) { return test::CaseName(info.param.Name); });

TEST(Srec, StrictRefusesLinesLongerThanTheBlock)
{
    // A line and its LF fit the block; one more character does not.
    const std::string record = "S1060010010203E3";
    EXPECT_EQ(Read(record + "\n" + record + "\nS9030000FC\n", true, record.size() + 1), "16: 01 02 03");
    EXPECT_EQ(Read(record + "\n" + record + " \n", true, record.size() + 1),
              "16: 01 02 03 ! line 2: too long for a record");
}
