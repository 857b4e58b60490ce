#pragma once
// What the conversion tests share, whatever the system: the fixture, the
// reference document, and the steps each system takes its own way (defined
// beside each system's own tests). One fixture type for all of them, as
// GoogleTest wants for a suite spread over several files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "rom_test.hpp"
#include "romwright/conversion.hpp"
#include "run_seams.hpp"
#include "temp_dir.hpp"

namespace romwright::test {

inline const std::string EmptyRom = ReadFile(ROMWRIGHT_TEST_DATA "/empty_rom.vhd");

// The reference document with these branch lines between head and tail.
inline std::string RomWith(const std::string& branches, int addrSize = 7, const std::string& entity = "rom")
{
    std::string text = EmptyRom;
    const std::string caseLine = "    case Index is\r\n";
    text.insert(text.find(caseLine) + caseLine.size(), branches);
    const std::string sizeLine = "natural := 7;";
    text.replace(text.find(sizeLine), sizeLine.size(), "natural := " + std::to_string(addrSize) + ";");
    if (entity != "rom") {
        for (const std::string from : {"entity rom ", "end rom;", "architecture rom_0 of rom ", "end rom_0;"}) {
            std::string to = from;
            for (std::size_t at; (at = to.find("rom")) != std::string::npos;) to.replace(at, 3, entity);
            text.replace(text.find(from), from.size(), to);
        }
    }
    return text;
}

inline std::string Branch(int addr, int value)
{
    return "      when " + std::to_string(addr) + " => MemData <= " + std::to_string(value) + ";\r\n";
}

struct TRun {
    TRunResult Result;
    bool Written = false;
    std::string Output;
};

class Conversion : public testing::Test {
protected:
    TRun Run(const std::string& hex, int index = 0, const std::string& outName = "rom.vhd",
             const detail::TRunTuning& tuning = {})
    {
        WriteFile(dir / "in.hex", hex);
        TRun run;
        const std::string out = dir / outName;
        run.Result = detail::RunConversion(dir / "in.hex", out, WindowOptions(index), tuning);
        run.Written = std::filesystem::exists(U8Path(out));
        if (run.Written) run.Output = ReadFile(out);
        return run;
    }
    // Nothing in the folder but what the test put there: no temporary file.
    void ExpectOnlyFiles(std::initializer_list<std::string> names)
    {
        std::size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
            ++count;
            EXPECT_NE(std::find(names.begin(), names.end(), entry.path().filename().string()), names.end())
                << entry.path();
        }
        EXPECT_EQ(count, names.size());
    }
    TTempDir dir;
};

// The entity names of paths written with this system's separators.
void ExpectEntityNamesAfterTheSystemsSeparators();

// A second name for target that reaches the same file.
void LinkTo(const std::string& target, const std::string& link);

} // namespace romwright::test
