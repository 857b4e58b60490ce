// Extended address records against SRecord: records that run past the end of
// a segment wrap to the segment's start, as the Intel HEX format defines and
// srec_cat reads them. Random records near every 64 KiB boundary of a 128 KiB
// window, with segment (02) and linear (04) records, read by romwright-cli
// and by srec_cat, must give the same bytes.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "hex_record.hpp"
#include "shell.hpp"
#include "temp_dir.hpp"

using romwright::test::HexRecord;
using romwright::test::ReadFile;
using romwright::test::ShellQuoted;
using romwright::test::WriteFile;

namespace {

int Shell(const std::string& command, const std::string& log)
{
    const int status = std::system((command + " > " + ShellQuoted(log) + " 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(SrecCatWrap, RecordsNearSegmentEndsWrapAsSrecCatReadsThem)
{
    romwright::test::TTempDir dir;
    std::mt19937 random(23);
    for (int round = 0; round < 20; ++round) {
        // One record per segment, each its own bytes, so no address is given
        // two values; a segment of 0x1000 paragraphs is 64 KiB on.
        std::string hex;
        for (const unsigned segment : {0x1000u, 0x2000u}) {
            hex += HexRecord(0, std::vector<unsigned char>{static_cast<unsigned char>(segment >> 8),
                                                           static_cast<unsigned char>(segment & 0xFF)},
                             2) +
                   "\n";
            const unsigned count = 1 + random() % 32;
            const unsigned offset = 0x10000 - 1 - random() % 40; // some end before, most run past
            std::vector<unsigned char> data(count);
            for (auto& b : data) b = static_cast<unsigned char>(1 + random() % 255);
            hex += HexRecord(static_cast<int>(offset), data) + "\n";
        }
        if (round % 2) hex = ":020000040001F9\n" + HexRecord(0x8000, std::vector<unsigned char>(8, 7)) + "\n" + hex;
        hex += ":00000001FF\n";
        WriteFile(dir / "in.hex", hex);

        const std::string log = dir / "log";
        ASSERT_EQ(Shell(ShellQuoted(ROMWRIGHT_CLI) + " --extended --base 0x10000 --size 0x20000 --format mem " +
                          ShellQuoted(dir / "in.hex") + " " + ShellQuoted(dir / "rom.mem"),
                      log),
                  0)
            << ReadFile(log) << hex;
        ASSERT_EQ(Shell("srec_cat " + ShellQuoted(dir / "in.hex") + " -intel -offset -0x10000 -crop 0 0x20000 -fill 0 0 "
                          "0x20000 -o " + ShellQuoted(dir / "srec.bin") + " -binary",
                      log),
                  0)
            << ReadFile(log);
        const std::string mem = ReadFile(dir / "rom.mem");
        const std::string bin = ReadFile(dir / "srec.bin");
        ASSERT_EQ(mem.size(), 3u * 0x20000);
        ASSERT_EQ(bin.size(), 0x20000u);
        for (std::size_t a = 0; a < bin.size(); ++a) {
            const unsigned word = static_cast<unsigned>(std::stoul(mem.substr(3 * a, 2), nullptr, 16));
            ASSERT_EQ(word, static_cast<unsigned char>(bin[a])) << "address " << a << " round " << round << "\n" << hex;
        }
    }
}
