// The record engine, which reads Intel HEX and S-records alike: what follows
// a data record's head is read by one rule in both formats, and a line read
// in pieces, cut anywhere, reads as the whole line does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "case_name.hpp"
#include "input/intel_hex.hpp"
#include "input/records.hpp"
#include "input/srec.hpp"
#include "pieces.hpp"
#include "rom_test.hpp"
#include "romwright/errors.hpp"

using namespace romwright;

namespace {

// Hex and HexExtended differ in one constructor flag: without it, record types 02 and 04 are
// passed over; with it, they move the addresses that follow.
enum class TFormat { Hex, HexExtended, Srec };

// How the lines reach the engine: whole (Step 0), in pieces of Step
// characters, or with Shift in pieces of changing length (ForEachPiece).
struct TCut {
    std::size_t Step = 0;
    // Below 0, the pieces are of equal length, except that the last may be shorter.
    int Shift = -1;
};

// lines read by the engine of format into an image of capacity: what the
// image then holds and the error (test::Outcome).
std::string Read(TFormat format, const std::vector<std::string>& lines, TCut cut = {}, int capacity = 1 << 20)
{
    // A new image for each call, so no run sees bytes or conflicts from another.
    test::TTestImage image(capacity);
    TIntelHexFormat hex(format == TFormat::HexExtended);
    TSrecFormat srec;
    // The cast gives both branches the base type, without which the conditional would have no
    // common type. Both formats are declared before the engine and so outlive it.
    TRecordEngine engine(format == TFormat::Srec ? static_cast<TRecordFormat&>(srec) : hex, image, {});
    std::string error;
    try {
        // The loop is inside the try: the first error ends the reading, later lines are not seen,
        // and the image keeps the bytes stored before it.
        for (const std::string& line : lines) {
            if (cut.Step == 0) {
                engine.Line(line);
                continue;
            }
            // With equal pieces, an empty line becomes BeginPieces and EndPieces with no Piece
            // between them.
            engine.BeginPieces();
            const auto take = [&](std::string_view piece) { engine.Piece(piece); };
            if (cut.Shift < 0) {
                for (std::size_t at = 0; at < line.size(); at += cut.Step)
                    take(std::string_view(line).substr(at, cut.Step));
            } else {
                test::ForEachPiece(line, cut.Step, static_cast<std::size_t>(cut.Shift), take);
            }
            engine.EndPieces();
        }
    } catch (const ERomwrightError& e) {
        error = e.what();
    }
    return test::Outcome(image, error);
}

// Every way of cutting the lines that is worth its time for their length.
std::vector<TCut> Cuts(const std::vector<std::string>& lines)
{
    std::size_t longest = 0;
    for (const std::string& line : lines) longest = std::max(longest, line.size());
    // Cutting hundreds of thousands of characters into tiny pieces 47 times over would take too
    // long, so long lines get three coarse cuts.
    if (longest > 10'000) return {{1000}, {4097}, {1000, 3}};
    std::vector<TCut> cuts = {{1}, {2}, {3}, {4}, {5}, {7}, {100}};
    // Steps of 1 to 5 with eight shifts each put the cuts inside heads, digit pairs, blanks and
    // checksums in many combinations.
    for (std::size_t step = 1; step <= 5; ++step)
        for (int shift = 0; shift < 8; ++shift) cuts.push_back({step, shift});
    return cuts;
}

// Compares with the whole reading, not with the table, so a wrong expectation is reported once by
// the caller while the cuts are still checked for agreement.
void ExpectEveryCutAsWhole(TFormat format, const std::vector<std::string>& lines, const std::string& whole)
{
    for (const TCut& cut : Cuts(lines))
        EXPECT_EQ(Read(format, lines, cut), whole) << "step " << cut.Step << " shift " << cut.Shift;
}

// What follows a data record's head at address 16, the same in both formats.
struct TTail {
    const char* Name;
    std::string Tail;
    // Runs of bytes as "decimal address: hex bytes", parted by " | ", with an error after "!".
    std::string Outcome;
};

// Begins with the two quotes that close the bad text, so a row appends it straight after the
// digits: "''$0G" becomes "''$0G'' is not a valid integer value". Must stay above the tables,
// which copy it when they are built at start-up.
const std::string NotAnInteger = "'' is not a valid integer value";

// Trailing blanks and tabs go first, then the last two characters as the checksum, then an odd
// character left over; the rest is read in pairs. So "412BE" loses "BE" and "2" and gives 41, and
// "414    E" loses " E", reads 41 and fails on "4 ". In "...0E0F7 " the checksum becomes "F7", so
// the 0 before it is left over and 0E is the last byte.
const TTail Tails[] = {
    {"pairs then the checksum", "0102037A", "16: 01 02 03"},
    {"sixteen bytes, the commonest record", "000102030405060708090A0B0C0D0E0F78",
     "16: 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F"},
    {"sixteen bytes, one pair not hexadecimal", "0001020304050607080G0A0B0C0D0E0F78",
     "16: 00 01 02 03 04 05 06 07 08 ! ''$0G" + NotAnInteger},
    {"sixteen bytes with a blank at the end", "000102030405060708090A0B0C0D0E0F7 ",
     "16: 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E"},
    {"lower case digits", "3a7bE1", "16: 3A 7B"},
    {"the checksum alone", "BA", ""},
    {"nothing after the head", "", ""},
    {"an odd character before the checksum is passed over", "412BE", "16: 41"},
    {"trailing blanks and tabs are no data", "41AE  \t ", "16: 41"},
    {"blanks alone", "   ", ""},
    {"a blank inside the checksum is not looked at", "41 E", "16: 41"},
    {"a blank in a data pair, after earlier bytes", "41 242BB", "16: 41 ! ''$ 2" + NotAnInteger},
    {"a blank between data and checksum", "41 BEEF", "16: 41 ! ''$ B" + NotAnInteger},
    {"a sign in a data pair", "+1AABB", "! ''$+1" + NotAnInteger},
    {"blanks before the data", "  41AE", "! ''$  " + NotAnInteger},
    {"blanks inside a pair", "4  1AE         ", "! ''$4 " + NotAnInteger},
    {"tabs between data and checksum", "41\t\t\tAE", "16: 41 ! ''$\t\t" + NotAnInteger},
    {"four blanks before the last character", "414    E", "16: 41 ! ''$4 " + NotAnInteger},
    {"five tabs before the last character", "414\t\t\t\t\tE", "16: 41 ! ''$4\t" + NotAnInteger},
    {"blanks and tabs before the last character", "\t \t \t \t \t \t \t \t \t \t x", "! ''$\t " + NotAnInteger},
    {"a long run of blanks at the end", "41AE" + std::string(300'000, ' '), "16: 41"},
    {"a long run of tabs, then a blank", "41AE" + std::string(300'000, '\t') + " ", "16: 41"},
    {"a long run of blanks inside", std::string(100'000, ' ') + "41AE", "! ''$  " + NotAnInteger},
};

struct TTailCase {
    TFormat Format;
    TTail Tail;
};

// HexExtended is left out, as it changes addresses and not how a tail is read.
std::vector<TTailCase> TailCases()
{
    std::vector<TTailCase> cases;
    for (const TFormat format : {TFormat::Hex, TFormat::Srec})
        for (const TTail& tail : Tails) cases.push_back({format, tail});
    return cases;
}

class RecordTails : public testing::TestWithParam<TTailCase> {};

} // namespace

TEST_P(RecordTails, WholeAndInPieces)
{
    const TTailCase& c = GetParam();
    // Both heads give address 16, but one is nine characters long and the other eight, so equal
    // cuts fall at different places in the same tail. Their byte counts don't match the tails, and
    // the outcomes must not depend on them.
    const std::vector<std::string> lines = {(c.Format == TFormat::Hex ? ":10001000" : "S1FF0010") + c.Tail.Tail};
    const std::string whole = Read(c.Format, lines);
    EXPECT_EQ(whole, c.Tail.Outcome);
    ExpectEveryCutAsWhole(c.Format, lines, whole);
}

// The prefix keeps names unique, as each tail appears once for each format.
INSTANTIATE_TEST_SUITE_P(BothFormats, RecordTails, testing::ValuesIn(TailCases()), [](const auto& info) {
    return std::string(info.param.Format == TFormat::Hex ? "Hex_" : "Srec_") + test::CaseName(info.param.Tail.Name);
});

namespace {

// What only Intel HEX's head decides. The S-record's are in test_srec.cpp,
// read through blocks that cut them.
struct THexCase {
    const char* Name;
    std::vector<std::string> Lines;
    std::string Outcome;
    // Last and with a default, so that rows for plain Hex can leave it out.
    TFormat Format = TFormat::Hex;
};

// Plain Hex carries on past FFFF, so AA BB at 65535 stay together. With a segment of F000 the base
// is 983040: AA lands at 983040 + 65535 = 1048575 and BB wraps back to 983040. Segment 1000 and
// upper address 0001 both give a base of 65536, hence 65552 for offset 16.
const THexCase HexCases[] = {
    {"no start code", {"X0100100041AE"}, "16: 41"},
    {"shorter than nine characters", {":1000000"}, ""},
    {"an empty line", {""}, ""},
    {"other record types", {":020000040001F9", ":020000021000EC", ":0400000300003800C1", ":00000001FF"}, ""},
    {"byte count not compared", {":FF00000041FF"}, "0: 41"},
    {"no wrap at FFFF", {":02FFFF00AABB9B"}, "65535: AA BB"},
    {"a bad address digit", {":0100G00041AE"}, "! ''$00G0" + NotAnInteger},
    {"blanks in the head go by position", {":01 00000" + std::string(100, ' ') + "41"}, "! ''$ 000" + NotAnInteger},
    {"a head of blanks", {std::string(13, ' ') + "00"}, ""},
    {"the same value twice", {":010030004186", ":010030004186", ":01003100428C"}, "48: 41 42"},
    {"records restart at their own address", {":0100500001AE", ":0100100002ED"}, "80: 01 | 16: 02"},
    {"two values for one address", {":0100300002CD", ":0100300005CA"}, "48: 02 ! Address 48 has two values: 2 and 5"},
    {"a million bytes", {":00000000" + [] {
         // Even indexes give CD and odd ones AB, so the data starts and ends with CD AB; the FF
         // added after it is taken as the checksum. A million bytes still fit Read's default
         // capacity of 1 << 20.
         std::string data;
         for (int i = 0; i < 1'000'000; ++i) data += i % 2 ? "AB" : "CD";
         return data;
     }() + "FF"},
     "", TFormat::Hex},
    {"extended linear address", {":020000040001F9", ":0100100041AE"}, "65552: 41", TFormat::HexExtended},
    {"extended segment address", {":020000021000EC", ":0100100041AE"}, "65552: 41", TFormat::HexExtended},
    {"addresses wrap within the segment", {":02000002F0000C", ":02FFFF00AABB00"}, "1048575: AA | 983040: BB",
     TFormat::HexExtended},
    {"an extended address record of four bytes", {":0400000400010000F7"},
     "! record type 04 needs 2 data bytes, not 4", TFormat::HexExtended},
    {"an extended address record cut short", {":02000004001"}, "! ''$001" + NotAnInteger, TFormat::HexExtended},
};

class HexHeads : public testing::TestWithParam<THexCase> {};

} // namespace

TEST_P(HexHeads, WholeAndInPieces)
{
    const THexCase& c = GetParam();
    const std::string whole = Read(c.Format, c.Lines);
    // Looks at the first line, so each row needs at least one, if only an empty one.
    if (c.Lines[0].size() > 10'000) {
        // Outcome holds three characters a byte: the first and last are enough.
        EXPECT_EQ(whole.substr(0, 9), "0: CD AB ");
        EXPECT_EQ(whole.substr(whole.size() - 6), " CD AB");
    } else {
        EXPECT_EQ(whole, c.Outcome);
    }
    // For the million bytes this compares the full text, so a cut that spoils the middle shows up
    // here.
    ExpectEveryCutAsWhole(c.Format, c.Lines, whole);
}

INSTANTIATE_TEST_SUITE_P(Lines, HexHeads, testing::ValuesIn(HexCases),
                         [](const auto& info) { return test::CaseName(info.param.Name); });

// With 128 bytes the last address is 127: AA is kept, while BB at 128 only raises the maximum. CC
// then differs from BB at the same address, and neither format may report two values for it.
TEST(RecordEngine, BytesBeyondTheMemoryRaiseMaxAddrButAreNotKept)
{
    // A conflicting value beyond the memory is no error: the run is too small anyway.
    EXPECT_EQ(Read(TFormat::Hex, {":02007F00AABB00", ":01008000CC00"}, {}, 128), "127: AA | max 128");
    EXPECT_EQ(Read(TFormat::Srec, {"S105007FAABB00", "S1040080CC00"}, {}, 128), "127: AA | max 128");
}
