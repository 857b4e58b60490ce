#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <random>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "rom_test.hpp"
#include "temp_dir.hpp"

using namespace romwright;
using test::TTestImage;
using test::WriterText;

namespace {

std::string CaseText(const TRomImage& image, std::string_view entity, int addrSize, unsigned fill = 0)
{
    return WriterText("vhdl", "case", image, {entity, addrSize, fill});
}

std::string Branch(long long addr, unsigned value)
{
    return "      when " + std::to_string(addr) + " => MemData <= " + std::to_string(value) + ";\r\n";
}

} // namespace

TEST(VhdlLayout, HeadAndTailAreTheReferenceTextByteForByte)
{
    // The reference holds entity "rom", 7 address bits and no branches: an
    // empty image adds no line.
    const TTestImage empty(128);
    const std::string text = CaseText(empty, "rom", 7);
    EXPECT_EQ(text, test::ReadFile(ROMWRIGHT_TEST_DATA "/empty_rom.vhd"));
    std::size_t lineEnds = 0;
    for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += 2) ++lineEnds;
    EXPECT_EQ(lineEnds, 60u);
}

TEST(VhdlLayout, InsertionPoints)
{
    TTestImage image(32768);
    const unsigned char bytes[] = {255, 0};
    image->Put(32767, bytes, 1);
    image->Put(0, bytes + 1, 1);
    const std::string text = CaseText(image, "Boot_Rom2", 15);
    for (const char* expected : {"\r\nentity Boot_Rom2 is\r\n", "\r\nend Boot_Rom2;\r\n",
                                 "\r\narchitecture Boot_Rom2_0 of Boot_Rom2 is\r\n",
                                 "\r\n    constant AddrSize : natural := 15;\r\n",
                                 "    case Index is\r\n      when 32767 => MemData <= 255;\r\n"
                                 "      when 0 => MemData <= 0;\r\n      when others => MemData <= 0;\r\n",
                                 "\r\nend Boot_Rom2_0;\r\n"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    EXPECT_EQ(text.substr(text.size() - 20), "\r\nend Boot_Rom2_0;\r\n");
}

TEST(VhdlLayout, EntityNames)
{
    const TNamingRule& caseRule = *FindWriter("vhdl", "case")->Naming;
    const TNamingRule& syncRule = *FindWriter("vhdl", "sync")->Naming;
    const auto isValid = [&](std::string_view name) { return caseRule.Accepts(name); };
    const auto isValidSync = [&](std::string_view name) { return syncRule.Accepts(name); };
    for (const char* valid : {"rom", "ROM", "a", "Rom_1", "x_y_z9", "rom_vhd", "integer", "Addr"}) {
        EXPECT_TRUE(isValid(valid)) << valid;
        EXPECT_TRUE(isValidSync(valid)) << valid;
    }
    for (const char* invalid :
         {"", "1rom", "_rom", "rom_", "ro__m", "rom-1", "rom.vhd", "rom 1", "r\xC3\xB6m", "entity", "ENTITY",
          "Begin", "protected", "context", "view", "private", "vunit", "assume_guarantee", "std_logic",
          "Std_Logic_Vector", "NATURAL", "ieee", "work", "std"})
    {
        EXPECT_FALSE(isValid(invalid)) << invalid;
        EXPECT_FALSE(isValidSync(invalid)) << invalid;
    }
    // Up to 1021 characters: the architecture's name adds two, and tools stop at 1023.
    EXPECT_TRUE(isValid(std::string(1021, 'a')));
    EXPECT_FALSE(isValid(std::string(1022, 'a')));
    EXPECT_FALSE(isValidSync(std::string(1022, 'a')));
    // The names the sync form itself uses are taken there only.
    for (const char* used : {"numeric_std", "Unsigned", "signed", "to_integer", "rising_edge", "RomContent",
                             "romcontenttype"}) {
        EXPECT_TRUE(isValid(used)) << used;
        EXPECT_FALSE(isValidSync(used)) << used;
    }
}

TEST(VhdlLayout, BranchesKeepTheirOrderAndDecimalCarriesThroughAnyBuffer)
{
    // Runs that count through 9 -> 10, 99 -> 100, 999 -> 1000 and
    // 9999 -> 10000, one that goes back below an earlier address, the highest
    // address of a 2^24 memory: the text has them in the order they came.
    std::vector<std::pair<long long, unsigned>> branches;
    TTestImage image(1 << 24);
    const auto put = [&](long long first, std::size_t count) {
        std::vector<unsigned char> bytes(count);
        for (std::size_t k = 0; k < count; ++k) {
            bytes[k] = static_cast<unsigned char>((first + static_cast<long long>(k)) * 13 % 256);
            branches.emplace_back(first + static_cast<long long>(k), bytes[k]);
        }
        image->Put(first, bytes.data(), count);
    };
    put(95, 10);
    put(5, 10);
    put(990, 20);
    put(9990, 3000);
    put(94, 1);
    put((1 << 24) - 1, 1);
    // The branches stand between the head and the tail an empty image gets.
    const TTestImage empty(1 << 24);
    const std::string bare = CaseText(empty, "rom", 24);
    const std::size_t split = bare.find("      when others");
    ASSERT_NE(split, std::string::npos);
    std::string expected = bare.substr(0, split);
    for (const auto& [addr, value] : branches) expected += Branch(addr, value);
    expected += bare.substr(split);
    EXPECT_EQ(CaseText(image, "rom", 24), expected);
    // Every piece but the last fills the buffer, whatever its size.
    const auto writer = FindWriter("vhdl", "case")->Make(image, {"rom", 24, 0});
    for (std::size_t size : {1u, 64u, 65u, 100u, 4096u}) {
        const test::TPiecesText pieces = test::PiecesText(*writer, size);
        EXPECT_EQ(pieces.Problem, "") << "buffer " << size;
        EXPECT_EQ(pieces.Text, expected) << "buffer " << size;
    }
}

// Lines are made in place with copies that store past their ends: in any
// buffer, at every shape, the text is the same and nothing lands past the
// buffer.
TEST(VhdlLayout, SameTextInAnyBufferAtEveryShape)
{
    struct TShape {
        int AddrSize;
        std::uint64_t Depth;
        int WordBytes;
        bool BigEndian;
    };
    const TShape shapes[] = {
        {7, 128, 1, false}, {10, 1024, 1, false}, {15, 32768, 1, false},
        // One word: no address bit, a lone array entry.
        {0, 1, 1, false}, {0, 1, 8, true},
        {1, 2, 2, false}, {6, 33, 8, false}, {9, 384, 4, true},
        // Depths that are no power of two, one of them past 16 address bits.
        {16, 49152, 1, false}, {14, 12288, 4, true}, {17, 98304, 2, true},
        {17, 65537, 2, false}, {19, 1 << 19, 2, true}, {18, 1 << 18, 8, false},
    };
    std::mt19937 random(11);
    for (const TShape& shape : shapes) {
        const auto capacity = static_cast<int>(shape.Depth) * shape.WordBytes;
        TTestImage image(capacity);
        std::vector<unsigned char> bytes(static_cast<std::size_t>(capacity));
        for (auto& b : bytes) b = static_cast<unsigned char>(random());
        if (capacity >= 16) {
            // Every digit count of address and value, gaps, and a run out of order.
            image->Put(9, bytes.data(), bytes.size() / 2);
            image->Put(0, bytes.data() + 3, 3);
        } else {
            image->Put(capacity - 1, bytes.data(), 1);
        }
        TWriterSetup setup{"a_rom", shape.AddrSize, 200};
        setup.Depth = shape.Depth;
        setup.WordBytes = shape.WordBytes;
        setup.BigEndian = shape.BigEndian;
        for (const char* style : {"case", "sync"}) {
            const std::string whole = WriterText("vhdl", style, image, setup);
            const auto writer = FindWriter("vhdl", style)->Make(image, setup);
            for (const std::size_t size : {7u, 61u, 4093u}) {
                const test::TPiecesText pieces = test::PiecesText(*writer, size);
                EXPECT_EQ(pieces.Problem, "") << style << ", buffer " << size;
                EXPECT_TRUE(pieces.Text == whole) << style << ", " << shape.Depth << " words of " << shape.WordBytes
                                                  << " bytes, buffer " << size;
            }
        }
    }
}

// A depth beyond what the image keeps (the widest address bus for a small
// memory) reads nothing past the image: the rest is the fill.
TEST(VhdlLayout, SyncDepthBeyondTheImageIsFill)
{
    // Storage a run reuses may hold anything, before and after the image.
    std::vector<unsigned char> storage(TRomImage::StorageBytes(128) + 256, 0xFF);
    TRomImage image(128, std::span<unsigned char>(storage.data(), TRomImage::StorageBytes(128)),
                    TAddressMap::StopOnTwoValues, nullptr);
    const unsigned char bytes[] = {0x12, 0x34};
    image.Put(126, bytes, 2);
    const std::string sync = WriterText("vhdl", "sync", image, {"rom", 8, 0x5A});
    EXPECT_NE(sync.find(" x\"12\", x\"34\", -- 0070\r\n"), std::string::npos);
    EXPECT_NE(sync.find("        x\"5A\", x\"5A\","), std::string::npos);
    EXPECT_NE(sync.find(" x\"5A\"  -- 00F0\r\n"), std::string::npos);
    std::size_t fills = 0;
    for (std::size_t at = sync.find("x\"5A\""); at != std::string::npos; at = sync.find("x\"5A\"", at + 1)) ++fills;
    EXPECT_EQ(fills, 254u);
}

// Every line of the sync style's array read back at each width: its words,
// the image's or the fill, and the comment naming its first address, over
// lines of data and lines of nothing but fill and past 256 lines, where an
// address's higher digits change.
TEST(VhdlLayout, SyncLinesHoldTheirWordsAndNameTheirFirstAddress)
{
    constexpr int Bytes = 1 << 17;
    TTestImage image(Bytes);
    std::vector<int> model(Bytes, -1);
    std::mt19937 random(17);
    for (const auto& [from, to] : {std::pair{0, 40}, std::pair{1000, 1003}, std::pair{4096, 9000}, std::pair{70000, 70001}}) {
        std::vector<unsigned char> bytes(static_cast<std::size_t>(to - from));
        for (auto& b : bytes) b = static_cast<unsigned char>(random() & 0xFF);
        image->Put(from, bytes.data(), bytes.size());
        for (int a = from; a < to; ++a) model[static_cast<std::size_t>(a)] = bytes[static_cast<std::size_t>(a - from)];
    }
    for (const int wordBytes : {1, 2, 4, 8}) {
        for (const bool big : {false, true}) {
            TWriterSetup setup{"rom", 17 - std::countr_zero(static_cast<unsigned>(wordBytes)), 0xA7};
            setup.WordBytes = wordBytes;
            setup.BigEndian = big;
            const std::string text = WriterText("vhdl", "sync", image, setup);
            const int digits = std::max(4, (setup.AddrSize + 3) / 4);
            const int perLine = 16 / wordBytes;
            std::size_t at = text.find("        x\"");
            for (long long first = 0; first < (1LL << setup.AddrSize); first += perLine) {
                std::string expected = "       ";
                for (int w = 0; w < perLine; ++w) {
                    expected += " x\"";
                    for (int k = 0; k < wordBytes; ++k) {
                        const int byte = big ? k : wordBytes - 1 - k;
                        const int value = model[static_cast<std::size_t>((first + w) * wordBytes + byte)];
                        char pair[9];
                        std::snprintf(pair, sizeof pair, "%02X", value < 0 ? 0xA7u : static_cast<unsigned>(value));
                        expected += pair;
                    }
                    expected += first + w + 1 == (1LL << setup.AddrSize) ? "\" " : "\",";
                }
                char address[16];
                std::snprintf(address, sizeof address, "%0*llX", digits, first);
                expected += std::string(" -- ") + address + "\r\n";
                ASSERT_EQ(text.substr(at, expected.size()), expected) << wordBytes << (big ? " big" : " little");
                at += expected.size();
            }
            EXPECT_EQ(text.substr(at, 8), "    );\r\n") << wordBytes;
        }
    }
}

// A reader that has seen enough (an output found to differ) stops both
// formatters at the next full piece.
TEST(VhdlLayout, FormattersStopWhenTheReaderHasEnough)
{
    TTestImage image(32768);
    std::vector<unsigned char> bytes(32768, 200);
    image->Put(0, bytes.data(), bytes.size());
    char buffer[4096];
    for (const char* style : {"case", "sync"}) {
        int pieces = 0;
        bool enough = false;
        const TWriteChunk count = [&](std::string_view) { enough = ++pieces == 2; };
        FindWriter("vhdl", style)->Make(image, {"rom", 15, 0})->Write(count, buffer, &enough);
        EXPECT_EQ(pieces, 2) << style;
    }
}
