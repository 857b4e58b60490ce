// The words of the memory files equal SRecord's own output for the same
// image. Each text is parsed here into its words by address, apart from the
// product's code, and both lists are compared in full. The commands that
// match (srec_cat 1.64 writes the byte at a word's lowest address as its
// most significant; -byte-swap N reverses each N bytes first; W is the width
// in bits, S the size in bytes, NN the fill):
//
//   romwright-cli --size S --fill 0xNN ...   srec_cat in.hex -intel -fill 0xNN 0 S ...
//   --format mem --width W --endian big      -o out -VMem W
//   --format mem --width W --endian little   -byte-swap W/8 -o out -VMem W
//   --format mif --width W --endian big      -o out -MIF W   (-Memory_Initialization_File)
//   --format mif --width W --endian little   -byte-swap W/8 -o out -MIF W
//   --format coe --width W --endian big      -o out -COE W
//   --format coe --width W --endian little   -byte-swap W/8 -o out -COE W
//
// At 8 bits both byte orders are the same and take no -byte-swap. srec_cat
// 1.64 writes a COE file of one output record only (it takes the second
// record's address for a hole), and a record holds 255 bytes at most; so
// its COE words are made a piece of 248 bytes at a time, from A on:
//   ... -crop A A+248 -offset -A -o out -COE W -Output_Block_Size 248
//
// The Lattice memory file is SRecord's text for the same memory, less the
// comment lines SRecord adds after its header:
//   --format lattice-mem --width W           -o out -Lattice_Memory_Initialization_Format W
//
// The image formats (bin, ihex, srec) read back by srec_cat give the image
// at every address, the fill where it has none, with --skip-fill too, and
// srec_cat's checks (checksums, the S5/S6 count) pass without a word; the
// Quartus HEX and Gowin files are read back here by a parser of their own.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "memfile_work.hpp"
#include "romwright/text.hpp"

namespace {

using romwright::test::ExpectedWords;
using romwright::test::FillByte;
using romwright::test::ImageBytes;
using romwright::test::RomwrightCommand;
using romwright::test::ShellQuoted;
using romwright::test::TestImage;
using romwright::test::TShape;

// Words by address, and what the text says of its shape (0 where it says nothing).
struct TParsed {
    std::map<std::uint64_t, std::uint64_t> Words;
    std::uint64_t Width = 0;
    std::uint64_t Depth = 0;
    std::string Error; // empty when the text parsed
};

// A hexadecimal number, all of token; false for anything else.
bool ParseHex(const std::string& token, std::uint64_t& value)
{
    if (token.empty() || token.size() > 16) return false;
    value = 0;
    for (const char c : token) {
        const unsigned digit = romwright::HexDigitValue(c);
        if (digit > 15) return false;
        value = value << 4 | digit;
    }
    return true;
}

std::string Trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::string Upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Puts a word at addr, once.
bool Put(TParsed& parsed, std::uint64_t addr, std::uint64_t value)
{
    if (!parsed.Words.emplace(addr, value).second) parsed.Error = "address " + std::to_string(addr) + " given twice";
    return parsed.Error.empty();
}

// $readmemh text: numbers separated by white space and comments, "@addr"
// moving the next word's address.
TParsed ParseVmem(const std::string& text)
{
    TParsed parsed;
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "/*") == 0) {
            i = text.find("*/", i + 2);
            if (i == std::string::npos) return {{}, 0, 0, "open comment"};
            ++i;
            plain += ' ';
        } else if (text.compare(i, 2, "//") == 0) {
            i = text.find('\n', i);
            if (i == std::string::npos) break;
            plain += '\n';
        } else {
            plain += text[i];
        }
    }
    std::istringstream tokens(plain);
    std::uint64_t addr = 0, value = 0;
    for (std::string token; tokens >> token;) {
        if (token[0] == '@') {
            if (!ParseHex(token.substr(1), addr)) return {{}, 0, 0, "bad address " + token};
        } else if (!ParseHex(token, value) || !Put(parsed, addr++, value)) {
            if (parsed.Error.empty()) parsed.Error = "bad word " + token;
            return parsed;
        }
    }
    return parsed;
}

// A Memory Initialization File with hexadecimal radixes: "KEY = value;"
// lines, then between CONTENT BEGIN and END entries "A : D;", "A : D0 D1
// ...;" (from A on) or "[A..B] : D0 ...;" (D0 ... repeated up to B);
// "--" comments to the line's end, "%" comments to the next "%".
TParsed ParseMif(const std::string& text)
{
    TParsed parsed;
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "--") == 0) {
            i = text.find('\n', i);
            if (i == std::string::npos) break;
            plain += '\n';
        } else if (text[i] == '%') {
            i = text.find('%', i + 1);
            if (i == std::string::npos) return {{}, 0, 0, "open comment"};
            plain += ' ';
        } else {
            plain += text[i];
        }
    }
    plain = Upper(plain);
    const std::size_t content = plain.find("CONTENT");
    const std::size_t begin = plain.find("BEGIN", content);
    const std::size_t end = plain.rfind("END");
    if (content == std::string::npos || begin == std::string::npos || end == std::string::npos || end < begin ||
        Trimmed(plain.substr(content + 7, begin - content - 7)) != "" || Trimmed(plain.substr(end)) != "END;")
        return {{}, 0, 0, "no CONTENT BEGIN ... END;"};

    std::istringstream head(plain.substr(0, content));
    for (std::string statement; std::getline(head, statement, ';');) {
        if (Trimmed(statement).empty()) continue;
        const std::size_t equals = statement.find('=');
        if (equals == std::string::npos) return {{}, 0, 0, "bad header " + statement};
        const std::string key = Trimmed(statement.substr(0, equals));
        const std::string value = Trimmed(statement.substr(equals + 1));
        if (key == "WIDTH") parsed.Width = std::stoull(value);
        else if (key == "DEPTH") parsed.Depth = std::stoull(value);
        else if ((key == "ADDRESS_RADIX" || key == "DATA_RADIX") && value == "HEX") continue;
        else return {{}, 0, 0, "unexpected header " + statement};
    }

    std::istringstream body(plain.substr(begin + 5, end - begin - 5));
    for (std::string entry; std::getline(body, entry, ';');) {
        if (Trimmed(entry).empty()) continue;
        const std::size_t colon = entry.find(':');
        if (colon == std::string::npos) return {{}, 0, 0, "bad entry " + entry};
        const std::string where = Trimmed(entry.substr(0, colon));
        std::istringstream data(entry.substr(colon + 1));
        std::vector<std::uint64_t> values;
        for (std::string token; data >> token;) {
            std::uint64_t value;
            if (!ParseHex(token, value)) return {{}, 0, 0, "bad word " + token};
            values.push_back(value);
        }
        if (values.empty()) return {{}, 0, 0, "no data in " + entry};
        std::uint64_t first = 0, last = 0;
        if (where.size() > 2 && where.front() == '[' && where.back() == ']') {
            const std::size_t dots = where.find("..");
            if (dots == std::string::npos || !ParseHex(Trimmed(where.substr(1, dots - 1)), first) ||
                !ParseHex(Trimmed(where.substr(dots + 2, where.size() - dots - 3)), last) || last < first)
                return {{}, 0, 0, "bad range " + where};
        } else {
            if (!ParseHex(where, first)) return {{}, 0, 0, "bad address " + where};
            last = first + values.size() - 1;
        }
        for (std::uint64_t a = first; a <= last; ++a)
            if (!Put(parsed, a, values[(a - first) % values.size()])) return parsed;
    }
    return parsed;
}

// A coefficient file: "keyword = value;" statements, text after a ";" on its
// line a comment, the memory_initialization_vector's words separated by
// commas or white space; only radix 16 is taken.
TParsed ParseCoe(const std::string& text)
{
    TParsed parsed;
    std::string statements;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t semicolon = line.find(';');
        statements += semicolon == std::string::npos ? line + "\n" : line.substr(0, semicolon) + ";\n";
    }
    std::istringstream all(statements);
    bool radix16 = false, vector = false;
    for (std::string statement; std::getline(all, statement, ';');) {
        if (Trimmed(statement).empty()) continue;
        const std::size_t equals = statement.find('=');
        if (equals == std::string::npos) return {{}, 0, 0, "bad statement " + statement};
        const std::string key = Upper(Trimmed(statement.substr(0, equals)));
        std::string value = statement.substr(equals + 1);
        if (key == "MEMORY_INITIALIZATION_RADIX") {
            radix16 = Trimmed(value) == "16";
        } else if (key == "MEMORY_INITIALIZATION_VECTOR") {
            if (!radix16) return {{}, 0, 0, "vector before radix 16"};
            for (char& c : value)
                if (c == ',') c = ' ';
            std::istringstream words(value);
            std::uint64_t addr = 0, word;
            for (std::string token; words >> token;)
                if (!ParseHex(token, word) || !Put(parsed, addr++, word)) return {{}, 0, 0, "bad word " + token};
            vector = true;
        } else {
            return {{}, 0, 0, "unexpected keyword " + key};
        }
    }
    if (!vector) return {{}, 0, 0, "no memory_initialization_vector"};
    return parsed;
}

struct TFormat {
    const char* Name;    // --format
    const char* SrecOut; // srec_cat's output option, less its width
    TParsed (*Parse)(const std::string& text);
    int SrecPiece;       // bytes srec_cat writes at a time; 0: all at once
};

constexpr int CoePiece = 248;
const TFormat Formats[] = {
    {"mem", "-VMem", ParseVmem, 0}, {"mif", "-MIF", ParseMif, 0}, {"coe", "-COE", ParseCoe, CoePiece}};

// Where two lists of words first differ, or "" when they agree.
std::string FirstDifference(const std::map<std::uint64_t, std::uint64_t>& got,
                            const std::map<std::uint64_t, std::uint64_t>& want)
{
    for (const auto& [addr, word] : want) {
        const auto at = got.find(addr);
        if (at == got.end()) return "address " + std::to_string(addr) + " missing";
        if (at->second != word)
            return "address " + std::to_string(addr) + ": " + romwright::HexText(at->second) + ", expected " +
                   romwright::HexText(word);
    }
    if (got.size() != want.size()) return std::to_string(got.size() - want.size()) + " words too many";
    return "";
}

class SrecordWords : public romwright::test::TMemfileWork, public ::testing::WithParamInterface<TShape> {};
class TSrecordLarge : public romwright::test::TMemfileWork {};

TEST_P(SrecordWords, EqualSrecCatsOutput)
{
    const TShape& shape = GetParam();
    const std::string width = std::to_string(shape.Width);
    const std::string swap =
        shape.BigEndian || shape.Width == 8 ? "" : " -byte-swap " + std::to_string(shape.Width / 8);

    std::map<std::uint64_t, std::uint64_t> decoded;
    const std::vector<std::uint64_t> expected = ExpectedWords(TestImage(), shape);
    for (std::size_t k = 0; k < expected.size(); ++k) decoded[k] = expected[k];

    for (const TFormat& format : Formats) {
        SCOPED_TRACE(format.Name);
        const std::string ours = std::string("rom.") + format.Name;
        const std::string theirs = std::string("srec.") + format.Name;
        ASSERT_EQ(Run(RomwrightCommand(format.Name, shape, ours)), 0) << Log;
        const TParsed got = format.Parse(Read(ours));
        ASSERT_EQ(got.Error, "") << Read(ours);

        const std::string srecCat = ShellQuoted(ROMWRIGHT_SREC_CAT) + " in.hex -intel -fill " +
                                    std::to_string(FillByte) + " 0 " + std::to_string(ImageBytes) + swap;
        const std::string output = " -o " + theirs + " " + format.SrecOut + " " + width;
        TParsed want;
        if (format.SrecPiece == 0) {
            ASSERT_EQ(Run(srecCat + output), 0) << Log;
            want = format.Parse(Read(theirs));
            ASSERT_EQ(want.Error, "") << Read(theirs);
        } else {
            const std::string piece = std::to_string(format.SrecPiece);
            for (int from = 0; from < ImageBytes; from += format.SrecPiece) {
                const std::string at = std::to_string(from);
                ASSERT_EQ(Run(srecCat + " -crop " + at + " " + std::to_string(from + format.SrecPiece) +
                              " -offset -" + at + output + " -Output_Block_Size " + piece),
                          0)
                    << Log;
                const TParsed part = format.Parse(Read(theirs));
                ASSERT_EQ(part.Error, "") << Read(theirs);
                const std::uint64_t first = static_cast<std::uint64_t>(from / (shape.Width / 8));
                for (const auto& [addr, word] : part.Words) want.Words[first + addr] = word;
            }
        }
        EXPECT_EQ(FirstDifference(got.Words, want.Words), "");
        // Our reading of SRecord's byte order, checked in turn.
        EXPECT_EQ(FirstDifference(want.Words, decoded), "");
        EXPECT_EQ(got.Width, want.Width);
        EXPECT_EQ(got.Depth, want.Depth);
    }
}

// The text less srec_cat's comment: the lines after "#Data" that start "#".
std::string WithoutComment(const std::string& text)
{
    std::string kept;
    bool data = false;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (data && line.starts_with("#")) continue;
        data |= line == "#Data";
        kept += line + "\n";
    }
    return kept;
}

TEST_P(SrecordWords, LatticeMemIsSrecCatsText)
{
    const TShape& shape = GetParam();
    const std::string width = std::to_string(shape.Width);
    const std::string swap =
        shape.BigEndian || shape.Width == 8 ? "" : " -byte-swap " + std::to_string(shape.Width / 8);
    ASSERT_EQ(Run(RomwrightCommand("lattice-mem", shape, "rom.mem")), 0) << Log;
    ASSERT_EQ(Run(ShellQuoted(ROMWRIGHT_SREC_CAT) + " in.hex -intel -fill " + std::to_string(FillByte) + " 0 " +
                  std::to_string(ImageBytes) + swap + " -o srec.mem -Lattice_Memory_Initialization_Format " + width),
              0)
        << Log;
    EXPECT_EQ(Read("rom.mem"), WithoutComment(Read("srec.mem")));
}

// Intel HEX as Quartus reads it: a word a data record at its word address,
// most significant byte first, 04 records giving the upper 16 bits, every
// checksum right, nothing after the end record.
TParsed ParseQuartusHex(const std::string& text, unsigned wordBytes)
{
    TParsed parsed;
    std::istringstream lines(text);
    std::uint64_t upper = 0;
    bool ended = false;
    for (std::string line; std::getline(lines, line);) {
        if (ended) return {{}, 0, 0, "a line after the end record"};
        std::vector<unsigned> bytes;
        std::uint64_t byte = 0;
        if (line.size() < 11 || line.size() % 2 == 0 || line[0] != ':') return {{}, 0, 0, "bad record " + line};
        for (std::size_t i = 1; i < line.size(); i += 2) {
            if (!ParseHex(line.substr(i, 2), byte)) return {{}, 0, 0, "bad record " + line};
            bytes.push_back(static_cast<unsigned>(byte));
        }
        unsigned sum = 0;
        for (const unsigned b : bytes) sum += b;
        if (bytes[0] + 5 != bytes.size() || sum % 256 != 0) return {{}, 0, 0, "bad count or checksum " + line};
        const unsigned type = bytes[3];
        const std::uint64_t field = bytes[1] << 8 | bytes[2];
        if (type == 1) {
            ended = true;
        } else if (type == 4 && bytes[0] == 2) {
            upper = bytes[4] << 8 | bytes[5];
        } else if (type == 0 && bytes[0] == wordBytes) {
            std::uint64_t word = 0;
            for (unsigned k = 0; k < wordBytes; ++k) word = word << 8 | bytes[4 + k];
            if (!Put(parsed, upper << 16 | field, word)) return parsed;
        } else {
            return {{}, 0, 0, "unexpected record " + line};
        }
    }
    if (!ended) return {{}, 0, 0, "no end record"};
    return parsed;
}

// A Gowin file: its three header lines, then a word a line from address 0.
TParsed ParseGowinMi(const std::string& text)
{
    TParsed parsed;
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || line != "#File_format=Hex") return {{}, 0, 0, "no #File_format=Hex"};
    for (const auto& [key, value] :
         {std::pair{"#Address_depth=", &parsed.Depth}, std::pair{"#Data_width=", &parsed.Width}}) {
        if (!std::getline(lines, line) || !line.starts_with(key)) return {{}, 0, 0, std::string("no ") + key};
        *value = std::stoull(line.substr(std::string(key).size()));
    }
    std::uint64_t addr = 0, word = 0;
    while (std::getline(lines, line))
        if (!ParseHex(line, word) || line.size() != parsed.Width / 4 || !Put(parsed, addr++, word))
            return {{}, 0, 0, "bad word " + line};
    return parsed;
}

TEST_P(SrecordWords, VendorFilesReadBackGiveEveryWord)
{
    const TShape& shape = GetParam();
    const std::vector<std::uint64_t> expected = ExpectedWords(TestImage(), shape);
    std::map<std::uint64_t, std::uint64_t> want;
    for (std::size_t k = 0; k < expected.size(); ++k) want[k] = expected[k];

    ASSERT_EQ(Run(RomwrightCommand("quartus-hex", shape, "rom.hex")), 0) << Log;
    const TParsed quartus = ParseQuartusHex(Read("rom.hex"), static_cast<unsigned>(shape.Width / 8));
    ASSERT_EQ(quartus.Error, "") << Read("rom.hex");
    EXPECT_EQ(FirstDifference(quartus.Words, want), "");

    ASSERT_EQ(Run(RomwrightCommand("gowin-mi", shape, "rom.mi")), 0) << Log;
    const TParsed gowin = ParseGowinMi(Read("rom.mi"));
    ASSERT_EQ(gowin.Error, "") << Read("rom.mi");
    EXPECT_EQ(FirstDifference(gowin.Words, want), "");
    EXPECT_EQ(gowin.Depth, expected.size());
    EXPECT_EQ(gowin.Width, static_cast<std::uint64_t>(shape.Width));
}

// The image as srec_cat reads back an image file, every address to size:
// its own checks must pass without a word.
struct TImageFormat {
    const char* Name;    // --format and --input
    const char* SrecIn;  // srec_cat's input format
    bool SkipFill;
};
const TImageFormat ImageFormats[] = {{"bin", "-binary", false}, {"ihex", "-intel", false},
                                     {"ihex", "-intel", true},  {"srec", "", false},
                                     {"srec", "", true}};

TEST_P(SrecordWords, ImagesReadBackGiveTheImage)
{
    const TShape& shape = GetParam();
    std::string image;
    for (const auto& byte : TestImage()) image += static_cast<char>(byte.value_or(FillByte));
    for (const TImageFormat& format : ImageFormats) {
        SCOPED_TRACE(std::string(format.Name) + (format.SkipFill ? " --skip-fill" : ""));
        const std::string out = std::string("rom.") + format.Name;
        if (shape.BigEndian && shape.Width > 8) {
            // An image holds bytes in address order: no byte order to choose.
            EXPECT_EQ(Run(RomwrightCommand(format.Name, shape, out)), 2) << Log;
            continue;
        }
        ASSERT_EQ(Run(RomwrightCommand(format.Name, shape, out) + (format.SkipFill ? " --skip-fill" : "")), 0) << Log;
        // Where records are left out, srec_cat is told the fill.
        ASSERT_EQ(Run(ShellQuoted(ROMWRIGHT_SREC_CAT) + " " + out + " " + format.SrecIn + " -fill " +
                      std::to_string(FillByte) + " 0 " + std::to_string(ImageBytes) + " -o back.bin -binary"),
                  0)
            << Log;
        EXPECT_EQ(Log, "");
        EXPECT_TRUE(Read("back.bin") == image);
        if (format.Name == std::string("bin")) continue;
        // Romwright's own strict reading takes it as well.
        ASSERT_EQ(Run(ShellQuoted(ROMWRIGHT_CLI) + " --strict --input " + format.Name + " --format bin --size " +
                      std::to_string(ImageBytes) + " --fill " + std::to_string(FillByte) + " " + out + " strict.bin"),
                  0)
            << Log;
        EXPECT_TRUE(Read("strict.bin") == image);
    }
}

// A memory past 64 KiB and past 65535 records: 04 records, S2 and S6 in the
// image formats, 04 records by word address in Quartus HEX; data across the
// first 64 KiB boundary and holes on both sides.
TEST_F(TSrecordLarge, PastSixteenBitsReadsBackWhole)
{
    constexpr int Size = 0x110000, Load = 0xFFF8, Bytes = 70000;
    std::string data;
    std::mt19937 random(5);
    for (int k = 0; k < Bytes; ++k) data += static_cast<char>(random() & 0xFF);
    romwright::test::WriteFile(temp / "in.bin", data);
    std::string image(Size, static_cast<char>(FillByte));
    image.replace(Load, Bytes, data);
    const std::string romwright = ShellQuoted(ROMWRIGHT_CLI) + " --input binary --load " + std::to_string(Load) +
                                  " --size " + std::to_string(Size) + " --fill " + std::to_string(FillByte) +
                                  " in.bin ";
    for (const TImageFormat& format : ImageFormats) {
        SCOPED_TRACE(std::string(format.Name) + (format.SkipFill ? " --skip-fill" : ""));
        const std::string out = std::string("rom.") + format.Name;
        ASSERT_EQ(Run(romwright + out + " --format " + format.Name + (format.SkipFill ? " --skip-fill" : "")), 0)
            << Log;
        ASSERT_EQ(Run(ShellQuoted(ROMWRIGHT_SREC_CAT) + " " + out + " " + format.SrecIn + " -fill " +
                      std::to_string(FillByte) + " 0 " + std::to_string(Size) + " -o back.bin -binary"),
                  0)
            << Log;
        EXPECT_EQ(Log, "");
        EXPECT_TRUE(Read("back.bin") == image);
        const std::string text = Read(out);
        // Fill alone from 0x30000 on: left out, it needs no 04 record.
        if (format.Name == std::string("ihex")) {
            EXPECT_NE(text.find("\n:020000040001F9\n"), std::string::npos);
            EXPECT_EQ(text.find("\n:020000040010EA\n") == std::string::npos, format.SkipFill);
        }
        if (format.Name == std::string("srec")) {
            EXPECT_TRUE(text.starts_with("S0") && text.find("\nS2") != std::string::npos) << text.substr(0, 100);
            EXPECT_EQ(text.find("\nS1"), std::string::npos);
            EXPECT_TRUE(text.ends_with(format.SkipFill ? "\nS804000000FB\n" : "\nS604011000EA\nS804000000FB\n"))
                << text.substr(text.size() - 40);
        }
    }
    ASSERT_EQ(Run(romwright + "rom.qhex --format quartus-hex"), 0) << Log;
    const TParsed quartus = ParseQuartusHex(Read("rom.qhex"), 1);
    ASSERT_EQ(quartus.Error, "");
    std::map<std::uint64_t, std::uint64_t> want;
    for (int a = 0; a < Size; ++a) want[static_cast<std::uint64_t>(a)] = static_cast<unsigned char>(image[a]);
    EXPECT_EQ(FirstDifference(quartus.Words, want), "");
}

INSTANTIATE_TEST_SUITE_P(srecord, SrecordWords, ::testing::ValuesIn(romwright::test::Shapes),
                         [](const auto& info) { return romwright::test::ShapeName(info.param); });

} // namespace
