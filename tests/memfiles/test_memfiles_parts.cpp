// Lanes and banks equal SRecord's own split of the same image, at every
// address: srec_cat fills the image, crops a bank and moves it to 0
// (-crop B B+D -offset -B), then keeps a lane's bytes of each word
// (-split WORDBYTES OFFSET LANEBYTES), and writes the bytes in address order.
// Each part's mem file is read back into bytes in its byte order here.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "memfile_work.hpp"

namespace {

using romwright::test::FillByte;
using romwright::test::ImageBytes;
using romwright::test::ShellQuoted;

struct TSplit {
    int Width;
    bool BigEndian;
    int Lanes, Banks; // 0: none
};

void PrintTo(const TSplit& s, std::ostream* os)
{
    *os << "w" << s.Width << (s.BigEndian ? "big" : "little") << "_lanes" << s.Lanes << "_banks" << s.Banks;
}

// A mem file's words as bytes in address order: the least significant
// first, or with bigEndian the most.
std::string MemBytes(const std::string& text, int wordBytes, bool bigEndian)
{
    std::string bytes;
    std::istringstream lines(text);
    for (std::string line; lines >> line;) {
        const std::uint64_t word = std::stoull(line, nullptr, 16);
        for (int i = 0; i < wordBytes; ++i) {
            const int shift = 8 * (bigEndian ? wordBytes - 1 - i : i);
            bytes += static_cast<char>((word >> shift) & 0xFF);
        }
    }
    return bytes;
}

class SrecordSplit : public romwright::test::TMemfileWork {
protected:
    // Every part of split of the image in in.hex of size bytes equals
    // srec_cat's, as a memory file and as an image.
    void ExpectPartsEqualSrecCat(const TSplit& split, int size)
    {
        const std::string shape = " --width " + std::to_string(split.Width) + " --endian " +
                                  (split.BigEndian ? "big" : "little") + " --size " + std::to_string(size) +
                                  " --fill " + std::to_string(FillByte) +
                                  (split.Lanes ? " --lanes " + std::to_string(split.Lanes) : "") +
                                  (split.Banks ? " --banks " + std::to_string(split.Banks) : "");
        ASSERT_EQ(Run(ShellQuoted(ROMWRIGHT_CLI) + " --format mem" + shape + " in.hex rom.mem"), 0) << Log;
        // The same parts as images, each word in the chosen byte order.
        ASSERT_EQ(Run(ShellQuoted(ROMWRIGHT_CLI) + " --format bin" + shape + " in.hex image.img"), 0) << Log;
        const int wordBytes = split.Width / 8, lanes = split.Lanes ? split.Lanes : 1,
                  banks = split.Banks ? split.Banks : 1;
        const int laneBytes = wordBytes / lanes, bankBytes = size / banks;
        for (int bank = 0; bank < banks; ++bank)
            for (int lane = 0; lane < lanes; ++lane) {
                std::string name = "rom";
                if (split.Banks) name += "_" + std::to_string(bank);
                if (split.Lanes) name += "_" + std::to_string(lane);
                std::string srec = ShellQuoted(ROMWRIGHT_SREC_CAT) + " in.hex -intel -fill " +
                                   std::to_string(FillByte) + " 0 " + std::to_string(size);
                if (split.Banks)
                    srec += " -crop " + std::to_string(bank * bankBytes) + " " +
                            std::to_string((bank + 1) * bankBytes) + " -offset -" + std::to_string(bank * bankBytes);
                // Lane 0 holds a word's least significant bytes: a big-endian word's last.
                const int offset = split.BigEndian ? wordBytes - (lane + 1) * laneBytes : lane * laneBytes;
                if (split.Lanes)
                    srec += " -split " + std::to_string(wordBytes) + " " + std::to_string(offset) + " " +
                            std::to_string(laneBytes);
                ASSERT_EQ(Run(srec + " -o " + name + ".bin -binary"), 0) << Log;
                const std::string want = Read(name + ".bin");
                ASSERT_EQ(want.size(), static_cast<std::size_t>(bankBytes / lanes)) << name;
                EXPECT_TRUE(MemBytes(Read(name + ".mem"), laneBytes, split.BigEndian) == want) << name;
                EXPECT_TRUE(Read("image" + name.substr(3) + ".img") == want) << name;
            }
    }
};

class SrecordSplitShapes : public SrecordSplit, public ::testing::WithParamInterface<TSplit> {};

TEST_P(SrecordSplitShapes, PartsEqualSrecCatSplit) { ExpectPartsEqualSrecCat(GetParam(), ImageBytes); }

// The image is 255 words of 64 bits: banks that divide every depth.
INSTANTIATE_TEST_SUITE_P(srec_cat, SrecordSplitShapes,
                         ::testing::Values(TSplit{32, false, 4, 0}, TSplit{32, true, 4, 0}, TSplit{32, true, 2, 0},
                                           TSplit{64, false, 8, 3}, TSplit{64, true, 4, 5}, TSplit{8, false, 0, 4},
                                           TSplit{32, false, 2, 2}),
                         [](const auto& info) {
                             const TSplit& s = info.param;
                             return "w" + std::to_string(s.Width) + (s.BigEndian ? "big" : "little") + "_lanes" +
                                    std::to_string(s.Lanes) + "_banks" + std::to_string(s.Banks);
                         });

// A 16-bit board's even/odd EPROM pair: a 64 KiB image as two 32 KiB
// EPROMs, srec_cat -split 2 0 1 and -split 2 1 1.
TEST_F(SrecordSplit, EvenOddEpromPair)
{
    std::vector<std::optional<unsigned char>> image(65536);
    std::mt19937 random(3);
    for (int a = 0; a < 65536; ++a)
        if (a < 0x7000 || a >= 0x9000) image[a] = static_cast<unsigned char>(random());
    romwright::test::WriteFile(temp / "in.hex", romwright::test::IntelHex(image));
    ExpectPartsEqualSrecCat({16, false, 2, 0}, 65536);
}

} // namespace
