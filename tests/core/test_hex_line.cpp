#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "romwright/errors.hpp"
#include "romwright/hex_line.hpp"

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
    TVhdlLines out;
    THexDecoder decoder(out, 65536 * 2);
    TDecoded d;
    try {
        for (const auto& line : lines) d.Result = decodeLine(decoder, line);
    } catch (const ERomwrightError& e) {
        d.Error = e.what();
    }
    d.Branches = Flatten(out.Text());
    d.MaxAddr = decoder.MaxAddr;
    return d;
}

TDecoded DecodeWhole(const std::vector<std::string>& lines)
{
    return Decode(lines, [](THexDecoder& decoder, const std::string& line) { return decoder.ParseHexLine(line); });
}

// The same lines through the shortcut for well-formed records, each ended by
// LF; a line the shortcut turns down goes the usual way.
TDecoded DecodeShortcut(const std::vector<std::string>& lines)
{
    return Decode(lines, [](THexDecoder& decoder, const std::string& line) {
        const std::string text = line + "\n";
        const char* const end = text.data() + text.size();
        if (const char* next = decoder.ParseWellFormedLine(text.data(), end)) {
            EXPECT_EQ(next, end) << line;
            return 0; // not told by the shortcut, and not compared
        }
        return decoder.ParseHexLine(line);
    });
}

// The same lines fed in pieces of `step` characters through a tiny chunk, so
// every path a very long line takes is walked.
TDecoded DecodePiecewise(const std::vector<std::string>& lines, std::size_t step)
{
    return Decode(lines, [step](THexDecoder& decoder, const std::string& line) {
        decoder.LongLineChunk = 5;
        decoder.BeginLine();
        for (std::size_t i = 0; i < line.size(); i += step) decoder.FeedLine(std::string_view(line).substr(i, step));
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
    for (std::size_t step : {1u, 2u, 3u, 7u, 100u}) {
        const TDecoded piecewise = DecodePiecewise(c.Lines, step);
        EXPECT_EQ(piecewise.Error, whole.Error) << "step " << step;
        EXPECT_EQ(piecewise.Branches, whole.Branches) << "step " << step;
        if (whole.Error.empty()) {
            EXPECT_EQ(piecewise.Result, whole.Result) << "step " << step;
            EXPECT_EQ(piecewise.MaxAddr, whole.MaxAddr) << "step " << step;
        }
    }
}

TEST_P(HexLineTable, ShortcutMatchesWholeLine)
{
    const TCase& c = GetParam();
    const TDecoded whole = DecodeWhole(c.Lines);
    const TDecoded shortcut = DecodeShortcut(c.Lines);
    EXPECT_EQ(shortcut.Error, whole.Error);
    EXPECT_EQ(shortcut.Branches, whole.Branches);
    EXPECT_EQ(shortcut.MaxAddr, whole.MaxAddr);
}

INSTANTIATE_TEST_SUITE_P(Lines, HexLineTable, testing::ValuesIn(Cases), [](const auto& info) {
    std::string name = info.param.Name;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
});

TEST(HexLine, BytesBeyondTheMemoryRaiseMaxAddrButAreNotKept)
{
    TVhdlLines out;
    THexDecoder decoder(out, 128);
    EXPECT_EQ(decoder.ParseHexLine(":02007F00AABB00"), 0);
    EXPECT_EQ(Flatten(out.Text()), "      when 127 => MemData <= 170;|");
    EXPECT_EQ(decoder.MaxAddr, 128);
    // A conflicting value beyond the memory is no error: the run is too small anyway.
    EXPECT_EQ(decoder.ParseHexLine(":01008000CC00"), 0);
}

TEST(HexLine, VeryLongLinesKeepBoundedMemory)
{
    // A data record of a million bytes and a record followed by a long run of
    // blanks, fed piecewise: the decoded result equals the whole-line result.
    std::string record = ":00000000";
    for (int i = 0; i < 1'000'000; ++i) record += "AB";
    record += "FF";
    const std::string blanks = ":0100000041AE" + std::string(300'000, ' ');
    const std::string blanksThenData = ":01000000" + std::string(100'000, ' ') + "41AE";
    for (const auto& line : {record, blanks, blanksThenData}) {
        const TDecoded whole = DecodeWhole({line});
        TVhdlLines out;
        THexDecoder decoder(out, 128);
        decoder.LongLineChunk = 4096;
        TDecoded piecewise;
        try {
            decoder.BeginLine();
            for (std::size_t i = 0; i < line.size(); i += 1000) decoder.FeedLine(std::string_view(line).substr(i, 1000));
            piecewise.Result = decoder.EndLine();
        } catch (const ERomwrightError& e) {
            piecewise.Error = e.what();
        }
        EXPECT_EQ(piecewise.Error, whole.Error);
        EXPECT_EQ(decoder.MaxAddr, whole.MaxAddr);
    }
    EXPECT_EQ(DecodeWhole({record}).MaxAddr, 999'999);
    EXPECT_EQ(DecodeWhole({blanksThenData}).Error, "''$  '' is not a valid integer value");
}
