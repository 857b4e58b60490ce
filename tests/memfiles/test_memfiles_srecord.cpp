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
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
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

INSTANTIATE_TEST_SUITE_P(srecord, SrecordWords, ::testing::ValuesIn(romwright::test::Shapes),
                         [](const auto& info) { return romwright::test::ShapeName(info.param); });

} // namespace
