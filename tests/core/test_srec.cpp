// The S-record reader: every case read whole and, leniently, with read blocks
// so small that its lines come in pieces, which must not change the outcome;
// strictly with the line's number in every message.
#include <gtest/gtest.h>

#include <algorithm>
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

// What an image holds: its runs as "<first>: <bytes>", joined by " | ",
// "max <a>" when its highest address is beyond what it keeps, and "! <error>".
std::string Outcome(const TRomImage& image, const std::string& error)
{
    std::string text;
    const auto add = [&](const std::string& part) { text += (text.empty() ? "" : " | ") + part; };
    for (const TRomImage::TRun& run : image.Runs()) {
        std::string part = std::to_string(run.First) + ":";
        for (const unsigned char byte : image.Values(run)) part += " " + Hex2(byte);
        add(part);
    }
    if (image.MaxAddr() >= image.Capacity()) add("max " + std::to_string(image.MaxAddr()));
    if (!error.empty()) text += (text.empty() ? "! " : " ! ") + error;
    return text;
}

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
    } catch (const ERomwrightError& e) {
        error = e.what();
    }
    return Outcome(image, error);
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
    {"every record type without data", "S00600004844521B\nS604000000FB\nS705800000007A\nS80401234592\nS9030000FC",
     "", nullptr},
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
    {"no wrap past FFFFFFFF", "S307FFFFFFFF0102F9", "max 4294967296", nullptr},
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
    {"lower case start code", "s1060010010203e3", "", "! line 1: no start code 'S' (found 's')"},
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
    EXPECT_EQ(Read(c.Input, true, WholeLines, c.Base), c.Strict ? std::string(c.Strict) : c.Lenient);
}

INSTANTIATE_TEST_SUITE_P(Lines, SrecTable, testing::ValuesIn(Cases),
                         [](const auto& info) { return test::CaseName(info.param.Name); });

TEST(Srec, StrictRefusesLinesLongerThanTheBlock)
{
    // A line and its LF fit the block; one more character does not.
    const std::string record = "S1060010010203E3";
    EXPECT_EQ(Read(record + "\n" + record + "\n", true, record.size() + 1), "16: 01 02 03");
    EXPECT_EQ(Read(record + "\n" + record + " \n", true, record.size() + 1),
              "16: 01 02 03 ! line 2: too long for a record");
}

TEST(Srec, VeryLongLinesInPiecesReadAsWholeLines)
{
    // Far longer than any record: a million data bytes; records followed by
    // long runs of blanks and tabs, trailing or not. Each reads as the whole
    // line does, with blocks cut at every alignment.
    std::string big = "S1FF0000";
    for (int i = 0; i < 1'000'000; ++i) big += "AB";
    big += "FF";
    const std::string lines[] = {
        big,
        "S104001041AA" + std::string(300'000, ' '),
        "S104001041AA" + std::string(300'000, '\t') + " ",
        "S1040010" + std::string(100'000, ' ') + "41AA",
        "S10400104" + std::string(2, ' ') + "1AA",
        "S104001041" + std::string(3, '\t') + "AA",
        "S1040010414" + std::string(4, ' ') + "A",
        "S1040010414" + std::string(5, '\t') + "A",
        "S1040010\t \t \t \t \t \t \t \t \t \t x",
        "S10400" + std::string(100, ' ') + "41",
    };
    const std::string expected[] = {
        "",
        "16: 41",
        "16: 41",
        "! ''$  '' is not a valid integer value",
        "! ''$4 '' is not a valid integer value",
        "16: 41 ! ''$\t\t'' is not a valid integer value",
        "16: 41 ! ''$4 '' is not a valid integer value",
        "16: 41 ! ''$4\t'' is not a valid integer value",
        "! ''$\t '' is not a valid integer value",
        "! ''$00  '' is not a valid integer value",
    };
    for (std::size_t i = 0; i < std::size(lines); ++i) {
        const std::string whole = Read(lines[i], false, 4 << 20);
        if (i > 0) {
            EXPECT_EQ(whole, expected[i]) << i;
        }
        for (const std::size_t block : {1000u, 4097u, 65536u})
            EXPECT_EQ(Read(lines[i], false, block), whole) << i << " block " << block;
    }
    // A million bytes from 0, the last pair being the checksum.
    EXPECT_EQ(Read(big, false, 4 << 20).substr(0, 9), "0: AB AB ");
    test::TTestImage image(1 << 20);
    TSrecDecoder decoder(image, 0);
    decoder.Line(big);
    EXPECT_TRUE(decoder.WasData());
    EXPECT_EQ(image->MaxAddr(), 999'999);
}

TEST(Srec, DecoderInIrregularPiecesReadsAsWholeLines)
{
    // Pieces of every length from one character up, the cuts moving along
    // the line, so that held characters and blanks meet every pair.
    const std::string lines[] = {
        "S106001041 24323", "S104001041 AAFF", "S1040010  41AA", "S104001041  \t", "S1060010010203E3",
        "S10400104" + std::string(6, ' ') + "1", "S30780000000112245", "S2", "S10300  ", "S9030000FC",
    };
    for (const std::string& line : lines) {
        test::TTestImage wholeImage(Capacity);
        std::string wholeError;
        TSrecDecoder whole(wholeImage, 0);
        try {
            whole.Line(line);
        } catch (const ERomwrightError& e) {
            wholeError = e.what();
        }
        for (std::size_t step = 1; step <= 5; ++step)
            for (std::size_t first = 1; first <= line.size(); ++first) {
                test::TTestImage image(Capacity);
                std::string error;
                TSrecDecoder decoder(image, 0);
                try {
                    decoder.BeginPieces();
                    for (std::size_t at = 0, n = first; at < line.size(); at += n, n = step)
                        decoder.Piece(std::string_view(line).substr(at, n));
                    decoder.EndPieces();
                } catch (const ERomwrightError& e) {
                    error = e.what();
                }
                EXPECT_EQ(Outcome(image, error), Outcome(wholeImage, wholeError))
                    << line << " first " << first << " step " << step;
                if (error.empty()) {
                    EXPECT_EQ(decoder.WasData(), whole.WasData()) << line;
                }
            }
    }
}
