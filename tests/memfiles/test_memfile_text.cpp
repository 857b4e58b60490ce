// The memory files' text, byte for byte: small images whose every line is
// written out here, so the layout is pinned; and the same text whatever
// buffer the writer is given to fill.
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "rom_test.hpp"

namespace {

using romwright::FindWriter;
using romwright::TRomImage;
using romwright::TWriterSetup;
using romwright::test::TTestImage;
using romwright::test::WriterText;

TWriterSetup Shape(int wordBytes, bool bigEndian, std::uint64_t depth, unsigned fill)
{
    int addrSize = 0;
    while ((std::uint64_t{1} << addrSize) < depth) ++addrSize;
    TWriterSetup setup{"rom", addrSize, fill};
    setup.Depth = depth;
    setup.WordBytes = wordBytes;
    setup.BigEndian = bigEndian;
    return setup;
}

struct TTextCase {
    const char* Name;
    const char* Format;
    int WordBytes;
    bool BigEndian;
    std::uint64_t Depth;
    unsigned Fill;
    std::vector<std::pair<int, std::vector<unsigned char>>> Data; // bytes from an address
    const char* Text;
    bool SkipFill = false;
};

void PrintTo(const TTextCase& c, std::ostream* os) { *os << c.Name; }

#define MIF_HEAD(width, depth) \
    "WIDTH=" #width ";\nDEPTH=" #depth ";\n\nADDRESS_RADIX=HEX;\nDATA_RADIX=HEX;\n\nCONTENT BEGIN\n"
#define COE_HEAD "memory_initialization_radix=16;\nmemory_initialization_vector=\n"

const TTextCase TextCases[] = {
    {"mif_tiny", "mif", 1, false, 4, 0, {{1, {0x12}}},
     MIF_HEAD(8, 4) "    0 : 00;\n    1 : 12;\n    [2..3] : 00;\nEND;\n"},
    // Runs of fill at the start, in the middle and at the end; word 6 is
    // half fill.
    {"mif_fill_runs_little", "mif", 2, false, 10, 0xFF, {{4, {0x34, 0x12}}, {10, {0xCD, 0xAB}}, {13, {0x01}}},
     MIF_HEAD(16, 10) "    [0..1] : FFFF;\n    2 : 1234;\n    [3..4] : FFFF;\n    5 : ABCD;\n    6 : 01FF;\n"
                      "    [7..9] : FFFF;\nEND;\n"},
    {"mif_fill_runs_big", "mif", 2, true, 10, 0xFF, {{4, {0x34, 0x12}}, {10, {0xCD, 0xAB}}, {13, {0x01}}},
     MIF_HEAD(16, 10) "    [0..1] : FFFF;\n    2 : 3412;\n    [3..4] : FFFF;\n    5 : CDAB;\n    6 : FF01;\n"
                      "    [7..9] : FFFF;\nEND;\n"},
    // A lone fill word is an entry of its own, not a range.
    {"mif_lone_fill_words", "mif", 1, false, 5, 0, {{0, {1}}, {2, {2}}, {4, {3}}},
     MIF_HEAD(8, 5) "    0 : 01;\n    1 : 00;\n    2 : 02;\n    3 : 00;\n    4 : 03;\nEND;\n"},
    {"mif_one_word", "mif", 8, true, 1, 0, {{0, {1, 2, 3, 4, 5, 6, 7, 8}}},
     MIF_HEAD(64, 1) "    0 : 0102030405060708;\nEND;\n"},
    {"mif_one_fill_word", "mif", 4, false, 1, 0xEE, {}, MIF_HEAD(32, 1) "    0 : EEEEEEEE;\nEND;\n"},
    // Addresses take the digits of the last one; data equal to the fill
    // joins the run.
    {"mif_depth_300", "mif", 1, false, 300, 0xEE, {{0, {0x00}}, {150, {0xEE}}, {299, {0x7F}}},
     MIF_HEAD(8, 300) "    000 : 00;\n    [001..12A] : EE;\n    12B : 7F;\nEND;\n"},
    {"mif_depth_17", "mif", 1, false, 17, 0, {{16, {0x55}}}, MIF_HEAD(8, 17) "    [00..0F] : 00;\n    10 : 55;\nEND;\n"},
    {"coe_tiny", "coe", 1, false, 4, 0, {{1, {0x12}}}, COE_HEAD "00,\n12,\n00,\n00;\n"},
    {"coe_little", "coe", 2, false, 3, 0xFF, {{2, {0x34, 0x12}}, {5, {0x01}}}, COE_HEAD "FFFF,\n1234,\n01FF;\n"},
    {"coe_big", "coe", 2, true, 3, 0xFF, {{2, {0x34, 0x12}}, {5, {0x01}}}, COE_HEAD "FFFF,\n3412,\nFF01;\n"},
    {"coe_fill_runs", "coe", 4, true, 5, 0xA5, {{4, {0xDE, 0xAD, 0xBE, 0xEF}}, {13, {0x00}}},
     COE_HEAD "A5A5A5A5,\nDEADBEEF,\nA5A5A5A5,\nA500A5A5,\nA5A5A5A5;\n"},
    {"coe_one_word", "coe", 8, false, 1, 0, {{0, {1, 2, 3, 4, 5, 6, 7, 8}}}, COE_HEAD "0807060504030201;\n"},
    {"mem_little", "mem", 2, false, 3, 0xFF, {{2, {0x34, 0x12}}, {5, {0x01}}}, "FFFF\n1234\n01FF\n"},
    {"mem_big", "mem", 2, true, 3, 0xFF, {{2, {0x34, 0x12}}, {5, {0x01}}}, "FFFF\n3412\nFF01\n"},
    {"lattice_mem", "lattice-mem", 2, false, 3, 0xFF, {{2, {0x34, 0x12}}, {5, {0x01}}},
     "#Format=Hex\n#Depth=3\n#Width=16\n#AddrRadix=3\n#DataRadix=3\n#Data\nFFFF\n1234\n01FF\n"},
    {"gowin_mi", "gowin-mi", 4, true, 2, 0, {{1, {0xAB}}},
     "#File_format=Hex\n#Address_depth=2\n#Data_width=32\n00AB0000\n00000000\n"},
    // A word a record at its word address, most significant byte first.
    {"quartus_hex_little", "quartus-hex", 2, false, 3, 0xFF, {{2, {0x34, 0x12}}, {5, {0x01}}},
     ":02000000FFFF00\n:020001001234B7\n:0200020001FFFC\n:00000001FF\n"},
    {"quartus_hex_big", "quartus-hex", 2, true, 3, 0xFF, {{2, {0x34, 0x12}}, {5, {0x01}}},
     ":02000000FFFF00\n:020001003412B7\n:02000200FF01FC\n:00000001FF\n"},
    // The image formats give bytes by address whatever the width; the last
    // record holds what is left.
    {"ihex_short_last", "ihex", 2, true, 10, 0xFF, {{1, {0x12}}, {17, {0x34}}},
     ":10000000FF12FFFFFFFFFFFFFFFFFFFFFFFFFFFFED\n:04001000FF34FFFFBB\n:00000001FF\n"},
    // Records of fill left out, data equal to the fill with them.
    {"ihex_skip_fill", "ihex", 1, false, 48, 0xFF, {{2, {0xFF}}, {33, {0x12}}},
     ":10002000FF12FFFFFFFFFFFFFFFFFFFFFFFFFFFFCD\n:00000001FF\n", true},
    // Past 64 KiB an extended linear address record, only where a record follows.
    {"ihex_past_64k", "ihex", 1, false, 0x10010, 0, {{0x10005, {0x42}}},
     ":020000040001F9\n:1000000000000000004200000000000000000000AE\n:00000001FF\n", true},
    {"srec_s1", "srec", 1, false, 20, 0xFF, {{1, {0x12}}, {17, {0x34}}},
     "S00C0000726F6D77726967687410\nS1130000FF12FFFFFFFFFFFFFFFFFFFFFFFFFFFFE9\nS1070010FF34FFFFB7\n"
     "S5030002FA\nS9030000FC\n"},
    // A highest address past 16 bits: S2 and S8; the count is of the records written.
    {"srec_s2_skip_fill", "srec", 1, false, 0x10010, 0, {{0x10005, {0x42}}},
     "S00C0000726F6D77726967687410\nS21401000000000000004200000000000000000000A8\nS5030001FB\nS804000000FB\n",
     true},
};

class MemfileText : public ::testing::TestWithParam<TTextCase> {};

TEST_P(MemfileText, IsTheTextByteForByte)
{
    const TTextCase& c = GetParam();
    TTestImage image(static_cast<int>(std::max<std::uint64_t>(1024, c.Depth * c.WordBytes)));
    for (const auto& [addr, bytes] : c.Data) image->Put(addr, bytes.data(), bytes.size());
    TWriterSetup setup = Shape(c.WordBytes, c.BigEndian, c.Depth, c.Fill);
    setup.SkipFill = c.SkipFill;
    const std::string text = WriterText(c.Format, "", image, setup);
    EXPECT_EQ(text, c.Text);
}

INSTANTIATE_TEST_SUITE_P(memfiles, MemfileText, ::testing::ValuesIn(TextCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Larger images, for what the small ones cannot show: the writer's buffer
// filled and handed on many times, lines that do not fit in what is left of
// it (and no store past its end), a writer told to stop.
class MemfilePieces : public ::testing::TestWithParam<const char*> {};

// A random image with gaps, at every width.
struct TBig {
    TBig() : image(Bytes)
    {
        std::mt19937 random(11);
        std::vector<unsigned char> bytes(Bytes);
        for (auto& b : bytes) b = static_cast<unsigned char>(random() % 3 == 0 ? 0x5A : random() & 0xFF);
        for (const auto& [from, to] : {std::pair{3, 1000}, std::pair{1500, 5000}, std::pair{5003, 6000}})
            image->Put(from, bytes.data() + from, static_cast<std::size_t>(to - from));
    }
    static constexpr int Bytes = 6144 + 40;
    TTestImage image;
};

TEST_P(MemfilePieces, SameTextInAnyPieces)
{
    const TBig big;
    for (const int wordBytes : {1, 2, 4, 8}) {
        const TWriterSetup setup = Shape(wordBytes, wordBytes == 4, TBig::Bytes / wordBytes, 0x5A);
        const std::string whole = WriterText(GetParam(), "", big.image, setup);
        const auto writer = FindWriter(GetParam(), "")->Make(big.image, setup);
        for (const std::size_t bufferSize : {1, 64, 100, 4093}) {
            const romwright::test::TPiecesText pieces = romwright::test::PiecesText(*writer, bufferSize);
            EXPECT_EQ(pieces.Problem, "") << wordBytes << " in " << bufferSize;
            EXPECT_TRUE(pieces.Text == whole) << wordBytes << " in " << bufferSize;

            std::vector<char> buffer(bufferSize);
            std::size_t afterEnough = 0;
            bool enough = false;
            writer->Write(
                [&](std::string_view) {
                    afterEnough += enough;
                    enough = true;
                },
                buffer, &enough);
            EXPECT_LE(afterEnough, 1u) << wordBytes << " in " << bufferSize;
        }
    }
}

// The big image's MIF at every width and byte order, read back line by
// line: every word once, in order, the image's or the fill; a run of fill
// words one range, a lone fill word a line of its own. The image is taken
// in blocks, so its runs start and end on every side of a block's edge.
TEST(MifLines, EveryWordOnceAndEveryRunOfFillOneRange)
{
    const TBig big;
    const auto held = [](int addr) { return (addr >= 3 && addr < 1000) || (addr >= 1500 && addr < 5000) ||
                                            (addr >= 5003 && addr < 6000); };
    std::mt19937 random(11);
    std::vector<unsigned char> bytes(TBig::Bytes);
    for (auto& b : bytes) b = static_cast<unsigned char>(random() % 3 == 0 ? 0x5A : random() & 0xFF);
    for (const int wordBytes : {1, 2, 4, 8})
        for (const bool bigEndian : {false, true}) {
            SCOPED_TRACE(std::to_string(wordBytes) + (bigEndian ? " big" : " little"));
            const std::uint64_t depth = TBig::Bytes / wordBytes;
            const std::string text =
                WriterText("mif", "", big.image, Shape(wordBytes, bigEndian, depth, 0x5A));
            std::uint64_t fillWord = 0, next = 0;
            for (int k = 0; k < wordBytes; ++k) fillWord = fillWord << 8 | 0x5A;
            bool lastWasLoneFill = false;
            std::size_t at = text.find("CONTENT BEGIN\n") + 14;
            for (std::size_t end; (end = text.find('\n', at)) != std::string::npos && text.compare(at, 4, "END;");
                 at = end + 1) {
                const std::string line = text.substr(at, end - at);
                std::uint64_t first = 0, last = 0, word = 0;
                char sep = 0;
                if (line.find('[') != std::string::npos) {
                    ASSERT_EQ(std::sscanf(line.c_str(), " [%" SCNx64 "..%" SCNx64 "] : %" SCNx64 "%c", &first, &last, &word, &sep), 4) << line;
                } else {
                    ASSERT_EQ(std::sscanf(line.c_str(), " %" SCNx64 " : %" SCNx64 "%c", &first, &word, &sep), 3) << line;
                    last = first;
                }
                ASSERT_EQ(sep, ';') << line;
                ASSERT_EQ(first, next) << line;
                const bool lone = first == last && word == fillWord;
                if (first != last) {
                    ASSERT_EQ(word, fillWord) << line;
                }
                ASSERT_FALSE(lone && lastWasLoneFill) << "two fill words on two lines at " << line;
                ASSERT_FALSE(first != last && next > 0 && lastWasLoneFill) << line;
                lastWasLoneFill = lone;
                for (std::uint64_t w = first; w <= last; ++w) {
                    std::uint64_t expected = 0;
                    for (int k = 0; k < wordBytes; ++k) {
                        const int addr = static_cast<int>(w) * wordBytes + k;
                        const std::uint64_t b = held(addr) ? bytes[static_cast<std::size_t>(addr)] : 0x5A;
                        expected |= b << (8 * (bigEndian ? wordBytes - 1 - k : k));
                    }
                    ASSERT_EQ(word, expected) << "word " << w << " in " << line;
                }
                next = last + 1;
            }
            EXPECT_EQ(next, depth);
            EXPECT_EQ(text.substr(at), "END;\n");
        }
}

INSTANTIATE_TEST_SUITE_P(memfiles, MemfilePieces,
                         ::testing::Values("mem", "mif", "coe", "bin", "ihex", "srec", "quartus-hex", "lattice-mem",
                                           "gowin-mi"),
                         [](const auto& info) {
                             std::string name = info.param;
                             for (char& c : name) c = c == '-' ? '_' : c;
                             return name;
                         });

} // namespace
