// ELF input read from ELF files made here byte by byte: which bytes become
// ROM content and where, and the exact text for every way an ELF is broken.
// ELF files from real toolchains are checked against objcopy in tests/elf.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "input/elf.hpp"
#include "romwright/errors.hpp"
#include "elf_file.hpp"
#include "rom_test.hpp"

using namespace romwright;
using test::TElf;
using test::TPh;

namespace {

// What the image holds as "addr: bytes" runs, or "! error".
std::string Read(const std::string& bytes, std::uint32_t base = 0, std::size_t blockSize = 4096)
{
    test::TTestImage image(1024);
    std::vector<char> block(blockSize);
    TInputSource source("fw.elf", bytes);
    TReadOptions options;
    options.Base = base;
    try {
        ReadElf(source, block, image, options);
    } catch (const ERomwrightError& e) {
        return std::string("! ") + e.what();
    }
    std::string text;
    for (const TRomImage::TRun& run : image->Runs()) {
        text += (text.empty() ? "" : " | ") + std::to_string(run.First) + ":";
        for (const unsigned char byte : image->Values(run)) text += " " + std::to_string(byte);
    }
    if (image->MaxAddr() >= image->Capacity()) text += " max " + std::to_string(image->MaxAddr());
    return text;
}

// A two-segment ELF of either class and byte order: bytes 1 to 200 at load
// address 0x10 (run address 0x2000, 208 bytes in memory: .bss is no
// content), 201 and 202 at 0x100, a note segment with bytes and a load segment
// without any. The first segment is longer than the program headers, which
// its reading must leave alone.
TElf TwoSegments(bool is64, bool big)
{
    TElf elf;
    elf.Is64 = is64;
    elf.Big = big;
    elf.Phs.resize(4);
    const std::uint64_t at = elf.TailAt();
    elf.Phs[0] = {1, at, 0x2000, 0x10, 200, 208};
    elf.Phs[1] = {4, at, 0x180, 0x180, 5, 5}; // PT_NOTE
    elf.Phs[2] = {1, at + 200, 0x100, 0x100, 2, 2};
    elf.Phs[3] = {1, 0, 0x190, 0x190, 0, 16}; // nothing in the file
    for (int i = 1; i <= 202; ++i) elf.Tail += static_cast<char>(i);
    return elf;
}

// "first: from from+1 ... " for count bytes, as Read gives a run.
std::string Ascending(int first, int from, int count)
{
    std::string text = std::to_string(first) + ":";
    for (int i = 0; i < count; ++i) text += " " + std::to_string(from + i);
    return text;
}

TEST(Elf, LoadSegmentsAtTheirLoadAddressInEveryClassAndByteOrder)
{
    const std::string want = Ascending(16, 1, 200) + " | " + Ascending(256, 201, 2);
    for (const bool is64 : {false, true})
        for (const bool big : {false, true}) {
            const std::string bytes = TwoSegments(is64, big).Bytes();
            // Blocks of many program headers, of one, and smaller than one.
            for (const std::size_t block : {4096u, 56u, 1u}) EXPECT_EQ(Read(bytes, 0, block), want) << is64 << big << block;
            EXPECT_EQ(Read(bytes, 0x10), Ascending(0, 1, 200) + " | " + Ascending(240, 201, 2)) << is64 << big;
        }
    // No program headers, whatever their size says: nothing to load.
    TElf none;
    none.PhEntSize = 0;
    EXPECT_EQ(Read(none.Bytes()), "");
}

TEST(Elf, AddressesIntoTheInputAddressSpace)
{
    struct TRow {
        const char* Name;
        bool Is64;
        std::uint64_t PAddr;
        std::uint32_t Base;
        std::string Outcome;
    };
    const TRow rows[] = {
        {"MIPS64 sign-extended KSEG1", true, 0xFFFFFFFFBFC00000, 0xBFC00000, "0: 7 8"},
        {"the last two bytes below 4 GiB", true, 0xFFFFFFFE, 0xFFFFFF00, "254: 7 8"},
        {"past 4 GiB", true, 0x100000000,
         0, "! Segment 0 (load address 0x100000000, 2 bytes) ends past 4 GiB"},
        {"neither 32-bit nor sign-extended", true, 0xFFFFFFFF7FFFFFFF, 0,
         "! Segment 0 (load address 0xFFFFFFFF7FFFFFFF, 2 bytes) ends past 4 GiB"},
        {"ELF32 across 4 GiB", false, 0xFFFFFFFF, 0, "! Segment 0 (load address 0xFFFFFFFF, 2 bytes) ends past 4 GiB"},
        {"below the base", false, 0x10, 0x11,
         "! Segment 0 (load address 0x10, 2 bytes): Address 16 (0x10) is below the base address 17 (0x11)"},
        // Past the image only the highest address is kept.
        {"past the image", false, 0x1000, 0, " max 4097"},
    };
    for (const TRow& row : rows) {
        TElf elf;
        elf.Is64 = row.Is64;
        elf.Phs = {{1, 0, 0, row.PAddr, 2, 2}};
        elf.Phs[0].Offset = elf.TailAt();
        elf.Tail = "\x07\x08";
        EXPECT_EQ(Read(elf.Bytes(), row.Base), row.Outcome) << row.Name;
    }
}

TEST(Elf, BrokenFilesNameTheFault)
{
    const auto edited = [](TElf elf, auto edit) {
        edit(elf);
        return elf.Bytes();
    };
    const TElf two = TwoSegments(false, false);
    const TElf two64 = TwoSegments(true, true);
    std::string classThree = two.Bytes(), orderZero = two.Bytes();
    classThree[4] = 3;
    orderZero[5] = 0;
    struct TRow {
        const char* Name;
        std::string Bytes;
        const char* Error;
    };
    const TRow rows[] = {
        {"empty", "", "The file \"fw.elf\" is not an ELF file: it does not begin with 7F 45 4C 46"},
        {"Intel HEX", ":00000001FF\n", "The file \"fw.elf\" is not an ELF file: it does not begin with 7F 45 4C 46"},
        {"class 3", classThree, "The ELF class is 3, neither 1 (32-bit) nor 2 (64-bit)"},
        {"byte order 0", orderZero, "The ELF byte order is 0, neither 1 (little-endian) nor 2 (big-endian)"},
        {"header cut short", two64.Bytes().substr(0, 40),
         "The ELF header (64 bytes) runs past the end of the file (40 bytes)"},
        {"program headers cut short", two.Bytes().substr(0, 100),
         "The program header table (offset 0x34, 4 of 32 bytes) runs past the end of the file (100 bytes)"},
        {"program headers far past the end", edited(two64, [](TElf& e) { e.PhOff = 0xFFFFFFFFFFFFFFF0; }),
         "The program header table (offset 0xFFFFFFFFFFFFFFF0, 4 of 56 bytes) runs past the end of the file (490 bytes)"},
        {"program header too small", edited(two, [](TElf& e) { e.PhEntSize = 16; }),
         "The ELF program header size is 16 bytes, less than the 32 of an ELF32 program header"},
        {"segment past the end", edited(two, [](TElf& e) { e.Phs[2].Offset = 0x1000; }),
         "Segment 2 (offset 0x1000, 2 bytes) runs past the end of the file (382 bytes)"},
        {"segment's end past 2^64", edited(two64, [](TElf& e) { e.Phs[2].Offset = 0xFFFFFFFFFFFFFFFF; }),
         "Segment 2 (offset 0xFFFFFFFFFFFFFFFF, 2 bytes) runs past the end of the file (490 bytes)"},
        {"segment size past 2^32", edited(two, [](TElf& e) { e.Phs[0].FileSize = 0xFFFFFFFF; }),
         "Segment 0 (offset 0xB4, 4294967295 bytes) runs past the end of the file (382 bytes)"},
        {"more in the file than in memory", edited(two, [](TElf& e) { e.Phs[2].MemSize = 1; }),
         "Segment 2 (offset 0x17C, 2 bytes) holds more bytes in the file than the 1 byte it takes in memory"},
        {"two values", edited(two, [](TElf& e) { e.Phs[2].PAddr = 0x11; }),
         "Segment 2 (load address 0x11, 2 bytes): Address 17 has two values: 2 and 201"},
        // The first broken header decides, before any byte is loaded.
        {"a later segment broken", edited(two, [](TElf& e) { e.Phs.push_back({1, 0x900, 0, 0, 1, 1}); }),
         "Segment 4 (offset 0x900, 1 byte) runs past the end of the file (414 bytes)"},
        {"section header count past the end", edited(two, [](TElf& e) { e.PhNum = 0xFFFF, e.ShOff = 0x400, e.ShEntSize = 40; }),
         "The section header that counts the program headers (offset 0x400, 32 bytes) runs past the end of the "
         "file (382 bytes)"},
        {"section header too small", edited(two, [](TElf& e) { e.PhNum = 0xFFFF, e.ShOff = 0x40, e.ShEntSize = 8; }),
         "The ELF section header size is 8 bytes, less than the 32 the program header count needs"},
    };
    for (const TRow& row : rows) EXPECT_EQ(Read(row.Bytes), "! " + std::string(row.Error)) << row.Name;
}

// More program headers than e_phnum holds: the count is in section header 0.
TEST(Elf, ThousandsOfProgramHeaders)
{
    for (const bool is64 : {false, true}) {
        TElf elf;
        elf.Is64 = is64;
        constexpr int Count = 70000;
        elf.Phs.resize(Count);
        const std::uint64_t data = elf.TailAt();
        for (int i = 0; i < Count; ++i) elf.Phs[i] = {1, data + i % 200, 0, static_cast<std::uint64_t>(i % 200), 1, 1};
        elf.PhNum = 0xFFFF;
        elf.ShOff = data + 200;
        elf.ShEntSize = is64 ? 64 : 40;
        std::string shdr(elf.ShEntSize, '\0');
        const std::size_t info = is64 ? 44 : 28;
        for (int k = 0; k < 4; ++k) shdr[info + k] = static_cast<char>(Count >> (8 * k));
        for (int i = 0; i < 200; ++i) elf.Tail += static_cast<char>(i);
        elf.Tail += shdr;
        std::string want = "0:";
        for (int i = 0; i < 200; ++i) want += " " + std::to_string(i);
        EXPECT_EQ(Read(elf.Bytes(), 0, 4096), want) << is64;
    }
}

} // namespace
