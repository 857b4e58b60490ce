#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "input/intel_hex.hpp"
#include "rom_test.hpp"
#include "romwright/errors.hpp"

using namespace romwright;

namespace {

struct TDecoded {
    int Result = 0;
    std::string Branches; // branch lines joined, CR LF removed
    std::int64_t MaxAddr = 0;
    std::string Error;
};

std::string Flatten(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "\r\n") == 0) {
            out += '|';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Every line through decodeLine(decoder, line), which gives the line's result.
template <class TDecodeLine>
TDecoded Decode(const std::vector<std::string>& lines, TDecodeLine decodeLine)
{
    test::TTestImage image(65536 * 2);
    THexDecoder decoder(image);
    TDecoded d;
    try {
        for (const auto& line : lines) d.Result = decodeLine(decoder, line);
    } catch (const ERomwrightError& e) {
        d.Error = e.what();
    }
    // The branch lines of the case text, between its head and its tail.
    const std::string text = test::WriterText("vhdl", "case", image, {"rom", 17, 0});
    const std::size_t first = text.find("    case Index is\r\n") + 19;
    d.Branches = Flatten(text.substr(first, text.find("      when others") - first));
    d.MaxAddr = image->MaxAddr();
    return d;
}

TDecoded DecodeWhole(const std::vector<std::string>& lines)
{
    return Decode(lines, [](THexDecoder& decoder, const std::string& line) {
        decoder.Line(line);
        return decoder.EndLine();
    });
}

// The same lines fed in pieces of `step` characters.
TDecoded DecodePiecewise(const std::vector<std::string>& lines, std::size_t step)
{
    return Decode(lines, [step](THexDecoder& decoder, const std::string& line) {
        decoder.BeginPieces();
        for (std::size_t i = 0; i < line.size(); i += step) decoder.Piece(std::string_view(line).substr(i, step));
        decoder.EndPieces();
        return decoder.EndLine();
    });
}

struct TCase {
    const char* Name;
    std::vector<std::string> Lines;
    int Result;
    const char* Branches;
    std::int64_t MaxAddr;
    const char* Error;
};

const TCase Cases[] = {
    {"three bytes", {":0300300002337A1E"}, 0,
     "      when 48 => MemData <= 2;|      when 49 => MemData <= 51;|      when 50 => MemData <= 122;|", 50, ""},
    {"lower case digits", {":03003000023a7a1e"}, 0,
     "      when 48 => MemData <= 2;|      when 49 => MemData <= 58;|      when 50 => MemData <= 122;|", 50, ""},
    {"end of file record", {":00000001FF"}, -1, "", 0, ""},
    {"other record types", {":020000040000FA", ":020000021000EC", ":0400000300003800C1"}, -1, "", 0, ""},
    {"zero byte count", {":00123400BA"}, 0, "", 0, ""},
    {"shorter than nine characters", {":1000000"}, -1, "", 0, ""},
    {"empty line", {""}, -1, "", 0, ""},
    {"no start code", {"X0100100041AE"}, 0, "      when 16 => MemData <= 65;|", 16, ""},
    {"no wrap at FFFF", {":02FFFF00AABB9B"}, 0,
     "      when 65535 => MemData <= 170;|      when 65536 => MemData <= 187;|", 65536, ""},
    {"byte count not compared", {":FF00000041FF"}, 0, "      when 0 => MemData <= 65;|", 0, ""},
    {"odd character before checksum ignored", {":01000000412BE"}, 0, "      when 0 => MemData <= 65;|", 0, ""},
    {"trailing blanks and tabs are no data", {":0100100041AE  \t "}, 0, "      when 16 => MemData <= 65;|", 16, ""},
    {"blanks only after nine characters", {":10000000   "}, 0, "", 0, ""},
    {"blank inside the checksum is not looked at", {":0100000041 E"}, 0, "      when 0 => MemData <= 65;|", 0, ""},
    {"same value twice keeps one branch",
     {":010030004186", ":010030004186", ":01003100428C"}, 0,
     "      when 48 => MemData <= 65;|      when 49 => MemData <= 66;|", 49, ""},
    {"records restart at their own address",
     {":0100500001AE", ":0100100002ED"}, 0,
     "      when 80 => MemData <= 1;|      when 16 => MemData <= 2;|", 80, ""},
    {"two values for one address", {":0100300002CD", ":0100300005CA"}, 0,
     "      when 48 => MemData <= 2;|", 48, "Address 48 has two values: 2 and 5"},
    {"bad address digit", {":0100G00041AE"}, 0, "", 0, "''$00G0'' is not a valid integer value"},
    {"sign in a data pair", {":02000000+1AABB"}, 0, "", 0, "''$+1'' is not a valid integer value"},
    {"blank in a data pair ends after earlier bytes", {":0300000041 242BB"}, 0,
     "      when 0 => MemData <= 65;|", 0, "''$ 2'' is not a valid integer value"},
    {"blank between data and checksum", {":0100000041 BEEF"}, 0, "      when 0 => MemData <= 65;|", 0,
     "''$ B'' is not a valid integer value"},
};

} // namespace

class HexLineTable : public testing::TestWithParam<TCase> {};

TEST_P(HexLineTable, WholeLine)
{
    const TCase& c = GetParam();
    const TDecoded d = DecodeWhole(c.Lines);
    EXPECT_EQ(d.Error, c.Error);
    EXPECT_EQ(d.Branches, c.Branches);
    if (d.Error.empty()) {
        EXPECT_EQ(d.Result, c.Result);
        EXPECT_EQ(d.MaxAddr, c.MaxAddr);
    }
}

TEST_P(HexLineTable, PiecewiseMatchesWholeLine)
{
    const TCase& c = GetParam();
    const TDecoded whole = DecodeWhole(c.Lines);
    for (std::size_t step : {1u, 2u, 3u, 4u, 5u, 7u, 100u}) {
        const TDecoded piecewise = DecodePiecewise(c.Lines, step);
        EXPECT_EQ(piecewise.Error, whole.Error) << "step " << step;
        EXPECT_EQ(piecewise.Branches, whole.Branches) << "step " << step;
        if (whole.Error.empty()) {
            EXPECT_EQ(piecewise.Result, whole.Result) << "step " << step;
            EXPECT_EQ(piecewise.MaxAddr, whole.MaxAddr) << "step " << step;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, HexLineTable, testing::ValuesIn(Cases), [](const auto& info) {
    std::string name = info.param.Name;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
});

TEST(HexLine, BytesBeyondTheMemoryRaiseMaxAddrButAreNotKept)
{
    test::TTestImage image(128);
    THexDecoder decoder(image);
    decoder.Line(":02007F00AABB00");
    EXPECT_EQ(decoder.EndLine(), 0);
    EXPECT_EQ(test::ValueAt(image, 127), 170);
    EXPECT_EQ(test::ValueAt(image, 128), -1);
    EXPECT_EQ(image->MaxAddr(), 128);
    // A conflicting value beyond the memory is no error: the run is too small anyway.
    decoder.Line(":01008000CC00");
    EXPECT_EQ(decoder.EndLine(), 0);
}

TEST(HexLine, VeryLongLinesInPiecesDecodeAsWholeLines)
{
    // A record of a million bytes; records followed by long runs of blanks
    // and tabs, trailing or not; blanks inside the header. Fed in pieces of
    // every alignment, each decodes as the whole line does, and an error
    // names the run's own characters.
    std::string record = ":00000000";
    for (int i = 0; i < 1'000'000; ++i) record += "AB";
    record += "FF";
    const std::vector<std::string> lines = {
        record,
        ":0100000041AE" + std::string(300'000, ' '),
        ":0100000041AE" + std::string(300'000, '\t') + " ",
        ":01000000" + std::string(100'000, ' ') + "41AE",
        ":0100000041" + std::string(3, '\t') + "AE",
        ":01000000414" + std::string(4, ' ') + "E",
        ":01000000414" + std::string(5, '\t') + "E",
        ":010000004" + std::string(2, ' ') + "1AE" + std::string(9, ' '),
        ":01000000\t \t \t \t \t \t \t \t \t \t x",
        "    " + std::string(9, ' ') + "00",
        ":01 00000" + std::string(100, ' ') + "41",
    };
    for (const auto& line : lines) {
        const TDecoded whole = DecodeWhole({line});
        for (std::size_t step : {1u, 2u, 3u, 1000u, 4097u}) {
            if (line.size() > 100'000 && step < 1000) continue;
            const TDecoded piecewise = DecodePiecewise({line}, step);
            EXPECT_EQ(piecewise.Error, whole.Error) << line.substr(0, 40) << " step " << step;
            EXPECT_EQ(piecewise.Branches, whole.Branches) << line.substr(0, 40) << " step " << step;
            EXPECT_EQ(piecewise.MaxAddr, whole.MaxAddr) << line.substr(0, 40) << " step " << step;
            EXPECT_EQ(piecewise.Result, whole.Result) << line.substr(0, 40) << " step " << step;
        }
    }
    EXPECT_EQ(DecodeWhole({record}).MaxAddr, 999'999);
    EXPECT_EQ(DecodeWhole({lines[3]}).Error, "''$  '' is not a valid integer value");
    EXPECT_EQ(DecodeWhole({lines[4]}).Error, "''$\t\t'' is not a valid integer value");
    EXPECT_EQ(DecodeWhole({lines[5]}).Error, "''$4 '' is not a valid integer value");
    EXPECT_EQ(DecodeWhole({lines[6]}).Error, "''$4\t'' is not a valid integer value");
    EXPECT_EQ(DecodeWhole({lines[8]}).Error, "''$\t '' is not a valid integer value");
    EXPECT_EQ(DecodeWhole({lines[10]}).Error, "''$ 000'' is not a valid integer value");
}
