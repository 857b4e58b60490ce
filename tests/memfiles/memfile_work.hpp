#pragma once
// What the memory file tests share: an image with gaps of fill at its start,
// in its middle and at its end, written as Intel HEX by the test itself; the
// ROM's words decoded from it here, apart from the product's code; the ROM
// shapes to try; and commands run in a fresh folder.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <random>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "hex_record.hpp"
#include "shell.hpp"
#include "temp_dir.hpp"

namespace romwright::test {

struct TShape {
    int Width;      // --width
    bool BigEndian; // --endian
};

inline std::string ShapeName(const TShape& shape)
{
    return "w" + std::to_string(shape.Width) + (shape.BigEndian ? "big" : "little");
}

inline void PrintTo(const TShape& shape, std::ostream* os) { *os << ShapeName(shape); }

inline const TShape Shapes[] = {{8, false},  {8, true},  {16, false}, {16, true},
                                {32, false}, {32, true}, {64, false}, {64, true}};

// 255 words of 64 bits: no width gives a power-of-two depth.
inline constexpr int ImageBytes = 2040;
inline constexpr int FillByte = 0xA5;

// A fixed random image: bytes 5 to 1899 less a gap at 300 to 776, so the
// fill runs at the start, in the middle and at the end, and data starts and
// stops inside words of every width. Some data bytes equal the fill byte.
inline std::vector<std::optional<unsigned char>> TestImage()
{
    std::vector<std::optional<unsigned char>> bytes(ImageBytes);
    std::mt19937 random(7);
    for (const auto& [from, to] : {std::pair{5, 300}, std::pair{777, 1900}})
        for (int a = from; a < to; ++a) bytes[a] = static_cast<unsigned char>(random() & 0xFF);
    for (int a = 1000; a < 1040; ++a) bytes[a] = FillByte;
    return bytes;
}

// The image as 16-byte data records and an end record.
inline std::string IntelHex(const std::vector<std::optional<unsigned char>>& bytes)
{
    std::string hex;
    std::vector<unsigned char> record;
    int first = 0;
    const auto flush = [&] {
        if (!record.empty()) hex += HexRecord(first, record) + "\n";
        record.clear();
    };
    for (int a = 0; a < static_cast<int>(bytes.size()); ++a) {
        if (!bytes[a] || record.size() == 16) flush();
        if (!bytes[a]) continue;
        if (record.empty()) first = a;
        record.push_back(*bytes[a]);
    }
    flush();
    return hex + ":00000001FF\n";
}

// Word k of the ROM: bytes k * width / 8 on, the fill where there is none,
// the lowest address most significant when big endian.
inline std::vector<std::uint64_t> ExpectedWords(const std::vector<std::optional<unsigned char>>& bytes,
                                                const TShape& shape)
{
    const std::size_t wordBytes = static_cast<std::size_t>(shape.Width / 8);
    std::vector<std::uint64_t> words(bytes.size() / wordBytes);
    for (std::size_t k = 0; k < words.size(); ++k)
        for (std::size_t i = 0; i < wordBytes; ++i) {
            const std::size_t byteIndex = shape.BigEndian ? i : wordBytes - 1 - i;
            words[k] = words[k] << 8 | bytes[k * wordBytes + byteIndex].value_or(FillByte);
        }
    return words;
}

// romwright-cli's command that writes the test image in format and shape to output.
inline std::string RomwrightCommand(const std::string& format, const TShape& shape, const std::string& output)
{
    return ShellQuoted(ROMWRIGHT_CLI) + " --format " + format + " --width " + std::to_string(shape.Width) +
           " --endian " + (shape.BigEndian ? "big" : "little") + " --size " + std::to_string(ImageBytes) +
           " --fill " + std::to_string(FillByte) + " in.hex " + output;
}

class TMemfileWork : public ::testing::Test {
protected:
    void SetUp() override { WriteFile(temp / "in.hex", IntelHex(TestImage())); }

    // Runs a shell command in the folder; its exit status, its output in Log.
    int Run(const std::string& command)
    {
        const std::string log = temp / "command.log";
        const int status = std::system(("cd " + ShellQuoted(temp.Path().string()) + " && { " + command + " ; } > " +
                                        ShellQuoted(log) + " 2>&1")
                                           .c_str());
        Log = ReadFile(log);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string Read(const std::string& name) const { return ReadFile(temp / name); }

    TTempDir temp{"romwright-memfiles-"};
    std::string Log;
};

} // namespace romwright::test
