// The settings' load and save as the window does them, without the window:
// three reads from one TIniFile, then the three keys written back in one
// replacement. Usage: bench_ini SETTINGS_FILE (the file is rewritten).
#include <cstdio>
#include <string>

#include "romwright/errors.hpp"
#include "romwright/app/ini_file.hpp"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_ini SETTINGS_FILE\n");
        return 2;
    }
    try {
        std::string hex, vhdl;
        int size = 0;
        {
            const romwright::TIniFile ini(argv[1]);
            hex = ini.ReadString("Layout", "HexFileName", "Select HEX File Name");
            vhdl = ini.ReadString("Layout", "VHDLFileName", "Set VHDL File Name");
            size = ini.ReadInteger("Layout", "MemorySize", 0);
        }
        const std::string sizeText = std::to_string(size);
        romwright::TIniFile(argv[1]).WriteStrings(
            "Layout", {{"HexFileName", hex}, {"VHDLFileName", vhdl}, {"MemorySize", sizeText}});
    } catch (const romwright::ERomwrightError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
