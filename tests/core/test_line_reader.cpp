/*
 * Feeds small in-memory inputs to ReadLines and checks which lines, pieces and errors reach a
 * recording sink. A callback hands out the input's bytes by offset, ReadLines moves them through a
 * block the test supplies, and the recorder keeps what it gets, throwing on demand. The tables run
 * again over several block and read sizes, so that line ends, CR LF pairs, NULs and byte order
 * marks fall on different boundaries while the expected result stays the same. The later tests
 * look at when a line is split, how far into the block reads go, and which line an error is placed
 * in.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "romwright/errors.hpp"
#include "input/line_reader.hpp"

using namespace romwright;
using namespace std::string_literals;

namespace {

// Records the lines it is handed, whole or joined from pieces; throws for a
// line holding 'B' as soon as it sees the 'B'.
class TRecorder final : public TLineSink {
public:
    void Line(std::string_view line) override
    {
        // Checked before it is stored, so a whole line with a 'B' leaves no entry in Lines.
        Check(line);
        Lines.emplace_back(line);
    }
    void BeginPieces() override
    {
        // Runs of pieces may not nest. A throw in Piece leaves open_ set, which does no harm as
        // each recorder serves one ReadLines call.
        EXPECT_FALSE(open_);
        open_ = true;
        // The empty entry is what Piece appends to, so a line in pieces ends up as one entry, just
        // like a whole one.
        Lines.emplace_back();
    }
    void Piece(std::string_view piece) override
    {
        EXPECT_TRUE(open_);
        EXPECT_LE(piece.size(), Block);
        // A 'B' is one character and so can't be split between pieces. The pieces before it are
        // already in Lines, though, so a failed line may leave its beginning there.
        Check(piece);
        Lines.back() += piece;
        ++Pieces;
    }
    void EndPieces() override
    {
        EXPECT_TRUE(open_);
        open_ = false;
    }
    bool SkipsRest() const override { return false; }
    void EndInput() override
    {
        // The error names no place itself; the place test reads that from the exception it
        // catches.
        if (FailAtEnd) throw EInputError("at the end");
    }

    std::vector<std::string> Lines;
    bool FailAtEnd = false;
    // The longest piece allowed. Set it before reading where pieces are expected: left at 0, it
    // fails the test on a piece that isn't empty.
    std::size_t Block = 0;
    int Pieces = 0;

private:
    static void Check(std::string_view text)
    {
        if (text.find('B') != std::string_view::npos) throw ERomwrightError("B on the line");
    }
    bool open_ = false;
};

struct TOutcome {
    std::vector<std::string> Lines; // lines of blanks and tabs only left out
    std::string Error;
    int Pieces = 0;
};

// Reads input through a block of blockSize, getting at most readSize bytes a read.
TOutcome Read(const std::string& input, std::size_t blockSize, std::size_t readSize)
{
    TInputSource source("in.hex", input.size(), [&](std::uint64_t at, char* buffer, std::size_t size) {
        // The offset must not pass the input's end, or the unsigned subtraction wraps. At the end
        // itself n is 0, and readSize forces short reads even when the block has room.
        const std::size_t n = std::min({size, readSize, input.size() - static_cast<std::size_t>(at)});
        std::copy_n(input.data() + at, n, buffer);
        return n;
    });
    std::vector<char> block(blockSize);
    TRecorder recorder;
    recorder.Block = blockSize;
    TOutcome outcome;
    // Lines recorded before the throw are kept, so a test can check both the error and what came
    // ahead of it.
    try {
        ReadLines(source, block, recorder);
    } catch (const ERomwrightError& e) {
        outcome.Error = e.what();
    }
    // Leaving blank lines out makes the expected lists hold whether or not the reader hands such
    // lines over.
    for (const auto& line : recorder.Lines)
        if (line.find_first_not_of(" \t") != std::string::npos) outcome.Lines.push_back(line);
    outcome.Pieces = recorder.Pieces;
    return outcome;
}

// The name in the message is the one Read gives its TInputSource.
const std::string Nul = "The file \"in.hex\" is not 8-bit text: it holds NUL bytes";

struct TCase {
    const char* Name;
    std::string Input;
    // With the Nul error, these are the lines ahead of the NUL's line; with a 'B' error they are
    // not compared.
    std::vector<std::string> Lines;
    std::string Error;
};

// A line of n characters with c at position at (none when at is n).
std::string Line(std::size_t n, std::size_t at = std::string::npos, char c = 'x')
{
    // Lower-case letters hold no 'B', and a shorter line is always the beginning of a longer one:
    // Line(43) cut by a Ctrl-Z at position 5 must come out as Line(5).
    std::string line(n, 'a');
    for (std::size_t i = 0; i < n; ++i) line[i] = static_cast<char>('a' + i % 26);
    if (at < n) line[at] = c;
    return line;
}

// Drops position at from line.
std::string Without(std::string line, std::size_t at) { return line.erase(at, 1); }

// The s suffix keeps embedded NULs, which a plain literal would end at. Literals are split after a
// byte order mark because a following 'a' or 'b' would be read as part of the hex escape. A NUL
// wins over a sink's error on its own line, even 300 characters later, but an error on an earlier
// line wins over the NUL.
const TCase Cases[] = {
    {"LF and CR LF", "a1\nb2\r\nc3"s, {"a1", "b2"s, "c3"}, ""},
    {"every CR is dropped", "\ra\r1\r\r\nx\r"s, {"a1", "x"s}, ""},
    {"CR alone ends no line", "a\rc\rd\r"s, {"acd"}, ""},
    {"Ctrl-Z ends the line and the input", "a1\nx\x1ay\nz\n"s, {"a1", "x"s}, ""},
    {"Ctrl-Z at a line start", "a1\n\x1a\0\n"s, {"a1"}, ""},
    {"blank lines", "\n\n  \t\r\n\r\n a\n\n\n"s, {" a"}, ""},
    {"empty input", ""s, {}, ""},
    {"a byte order mark at the start is dropped", "\xEF\xBB\xBF" "a1\n\xEF\xBB\xBF" "b2\n"s,
     {"a1", "\xEF\xBB\xBF" "b2"s}, ""},
    {"a byte order mark alone", "\xEF\xBB\xBF"s, {}, ""},
    {"a line holding NUL", "a1\nx\0y\nz\n"s, {"a1"}, Nul},
    {"NUL before an error on its line", "a1\nx\0yB\n"s, {"a1"}, Nul},
    {"NUL after an error on its line", "a1\nxB"s + std::string(300, 'x') + std::string(1, '\0') + "\n"s, {"a1"}, Nul},
    {"an error before the NUL's line", "a1\nxB\n\0\n"s, {"a1"}, "B on the line"},
    {"an error on a long line, no NUL", "a1\nxB"s + std::string(300, 'x') + "\nz\0"s, {"a1"}, "B on the line"},
    {"an error on a long line ended by Ctrl-Z", "xB"s + std::string(300, 'x') + "\x1a\0"s, {}, "B on the line"},
    {"NUL in a run of blank lines", "  \n \n \0\n"s, {}, Nul},
    // Lines of one length, and then one of the same length holding what
    // makes it another line.
    {"one length, then a CR inside", Line(43) + "\n" + Line(43) + "\n" + Line(43, 20, '\r') + "\n" + Line(43) + "\n",
     {Line(43), Line(43), Without(Line(43), 20), Line(43)}, ""},
    {"one length, then CR LF one shorter", Line(43) + "\n" + Line(43) + "\n" + Line(42) + "\r\n" + Line(42) + "\r\n" +
     Line(42) + "\n", {Line(43), Line(43), Line(42), Line(42), Line(42)}, ""},
    {"one length with CR LF, then a CR inside", Line(16) + "\r\n" + Line(16) + "\r\n" + Line(16, 15, '\r') + "\r\n",
     {Line(16), Line(16), Without(Line(16), 15)}, ""},
    {"one length with CR LF, then one longer with LF", Line(16) + "\r\n" + Line(16) + "\r\n" + Line(17) + "\n",
     {Line(16), Line(16), Line(17)}, ""},
    {"one length, then a NUL in the middle", Line(43) + "\n" + Line(43) + "\n" + Line(43, 17, '\0') + "\n", {Line(43), Line(43)}, Nul},
    {"one length, then a NUL at the end", Line(75) + "\n" + Line(75) + "\n" + Line(75, 74, '\0') + "\n", {Line(75), Line(75)}, Nul},
    {"one length, then a Ctrl-Z inside", Line(43) + "\n" + Line(43) + "\n" + Line(43, 5, '\x1a') + "\n" + Line(43) + "\n",
     {Line(43), Line(43), Line(5)}, ""},
    {"one length, then a tab inside", Line(43) + "\n" + Line(43) + "\n" + Line(43, 30, '\t') + "\n",
     {Line(43), Line(43), Line(43, 30, '\t')}, ""},
    {"one length, then an error", Line(43) + "\n" + Line(43) + "\n" + Line(43, 40, 'B') + "\n" + Line(43) + "\n",
     {Line(43), Line(43)}, "B on the line"},
};

// GoogleTest finds this by its name and argument types and prints the case's name instead of the
// struct's bytes.
void PrintTo(const TCase& c, std::ostream* os) { *os << c.Name; }

class LineReader : public testing::TestWithParam<TCase> {};

} // namespace

TEST_P(LineReader, SameLinesWhereverBlocksAndReadsEnd)
{
    const TCase& c = GetParam();
    // The small blocks cut nearly everything, while 4096 holds any of the inputs whole. Likewise a
    // read limit of 1 << 20 never applies, as no block is that large.
    for (std::size_t block : {1u, 2u, 3u, 16u, 17u, 4096u}) {
        for (std::size_t read : {1u, 5u, 1u << 20}) {
            const TOutcome outcome = Read(c.Input, block, read);
            EXPECT_EQ(outcome.Error, c.Error) << "block " << block << " read " << read;
            // After a 'B' error just the message is compared, since the entries depend on how much
            // of the line had come in pieces before the 'B'.
            if (c.Error.empty()) {
                EXPECT_EQ(outcome.Lines, c.Lines) << "block " << block;
            } else if (c.Error == Nul) {
                // The NUL's line may have been handed out in part.
                const std::vector<std::string> ended(outcome.Lines.begin(),
                                                     outcome.Lines.begin() + std::min(outcome.Lines.size(), c.Lines.size()));
                // For "a1\nx\0y\nz\n" a small block may yield "a1" and "x"; cut to the one
                // expected line, that still matches. A third entry would mean reading went on past
                // the NUL's line, which the size check catches.
                EXPECT_EQ(ended, c.Lines) << "block " << block;
                EXPECT_LE(outcome.Lines.size(), c.Lines.size() + 1) << "block " << block;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, LineReader, testing::ValuesIn(Cases), [](const auto& info) {
    std::string name = info.param.Name;
    // Test names can't hold blanks or punctuation, so "LF and CR LF" becomes LF_and_CR_LF. Two
    // cases must not become equal this way, as names have to be unique.
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
});

TEST(LineReaderBlocks, OnlyLinesLongerThanTheBlockComeInPieces)
{
    std::string input;
    // Lengths run from 0 to 89, so with CR LF a line takes at most 91 bytes and fits the block of
    // 100.
    for (int k = 0; k < 500; ++k) input += std::string(static_cast<std::size_t>(k % 90), 'x') + "\r\n";
    const std::string longLine(5000, 'y');
    input += longLine + "\n" + longLine;
    const TOutcome small = Read(input, 100, 7);
    // Fifty full pieces would cover 5000 characters, so the exact 51 also pins where the reader
    // cuts, not just the size limit.
    EXPECT_EQ(small.Pieces, 2 * 51); // each long line in 51 pieces of at most 100
    const TOutcome whole = Read(input, 8192, 1u << 20);
    EXPECT_EQ(whole.Pieces, 0);
    EXPECT_EQ(small.Lines, whole.Lines);
    EXPECT_EQ(whole.Lines.back(), longLine);
}

// Ordinary input touches only the block's first ReadWindow bytes, whatever
// the block's size (a fresh page costs a run more than a read call); a line
// longer than the window reaches further and still comes whole.
TEST(LineReaderBlocks, ReadsStayInTheWindowUntilALineNeedsMore)
{
    constexpr std::size_t Block = 256 * 1024;
    const auto farthest = [&](const std::string& input, TRecorder& recorder) {
        std::vector<char> block(Block);
        std::size_t reach = 0;
        TInputSource source("in.hex", input.size(), [&](std::uint64_t at, char* buffer, std::size_t size) {
            const std::size_t n = std::min(size, input.size() - static_cast<std::size_t>(at));
            std::copy_n(input.data() + at, n, buffer);
            // Counts the room offered to the read, not the bytes it returned, since the whole
            // range is what a read may touch.
            reach = std::max(reach, static_cast<std::size_t>(buffer - block.data()) + size);
            return n;
        });
        ReadLines(source, block, recorder);
        return reach;
    };
    std::string records;
    while (records.size() < 100 * 1024) records += ":10000000000102030405060708090A0C0C0D0E0F78\r\n"; // no B, which the recorder fails
    TRecorder lines;
    EXPECT_LE(farthest(records, lines), ReadWindow);
    // A record is 43 characters plus CR LF, hence 45 bytes a line.
    EXPECT_EQ(lines.Lines.size(), records.size() / 45);

    const std::string longLine(100 * 1024, 'y');
    TRecorder whole;
    // A line handed over whole lies in the block in one stretch, so reads must reach beyond its
    // own length.
    EXPECT_GT(farthest(records + longLine + "\n" + records, whole), longLine.size());
    EXPECT_EQ(whole.Pieces, 0);
    // The records ahead of the long line fill the indexes below this one.
    EXPECT_EQ(whole.Lines[records.size() / 45], longLine);
}

// Where a problem stands, as the line reader places it and LineOfOffset
// counts it: a sink's in the line it was handed, the input's end in its last
// line, wherever blocks and reads end.
TEST(LineReaderPlaces, ProblemsStandInTheirLine)
{
    struct TRow {
        const char* Name;
        std::string Input;
        std::uint64_t Line; // 0: before the first line
    };
    const TRow rows[] = {
        {"a line after CR LF and an empty line", "a\r\nb\n\nxB\nc\n", 4},
        {"a line after blank lines", "a\n  \n\t\n\nB\n", 5},
        {"the first line after a byte order mark", "\xEF\xBB\xBF" "aB\nc\n", 1},
        {"a line in pieces", "a\n" + std::string(300, 'x') + "B\n", 2},
        {"the end after a last LF", "a\nb\n", 2},
        {"the end with no last LF", "a\nb", 2},
        {"the end at a Ctrl-Z", "a\nb\x1a\nc\n", 2},
        {"the end at a Ctrl-Z on a line of its own", "a\n\x1a", 2},
        {"the end after blank lines", "a\n\n\n", 3},
        {"the end of a long last line", "a\n" + std::string(300, 'y'), 2},
        {"the end of an empty input", "", 0},
    };
    for (const TRow& row : rows) {
        for (std::size_t blockSize : {1u, 2u, 3u, 16u, 4096u}) {
            for (std::size_t readSize : {1u, 5u, 1u << 20}) {
                TInputSource source("in.hex", row.Input.size(), [&](std::uint64_t at, char* buffer, std::size_t size) {
                    const std::size_t n = std::min({size, readSize, row.Input.size() - static_cast<std::size_t>(at)});
                    std::copy_n(row.Input.data() + at, n, buffer);
                    return n;
                });
                std::vector<char> block(blockSize);
                TRecorder recorder;
                recorder.Block = blockSize;
                // Rows without a 'B' throw at the end of the input; in the others the sink throws
                // earlier, at the 'B'.
                recorder.FailAtEnd = true;
                // No row expects 99, so a run that throws nothing fails.
                std::uint64_t line = 99;
                try {
                    ReadLines(source, block, recorder);
                } catch (const EInputError& e) {
                    // ReadLines is done with the block by now, so it can be used again here. A
                    // place other than Offset gives 0, which is why the next check asks for
                    // BeforeLines by name.
                    line = e.Where == EInputError::TWhere::Offset ? LineOfOffset(source, e.At, block) : 0;
                    EXPECT_EQ(e.Where == EInputError::TWhere::BeforeLines, row.Line == 0) << row.Name;
                }
                EXPECT_EQ(line, row.Line) << row.Name << ", block " << blockSize << ", reads of " << readSize;
            }
        }
    }
}
