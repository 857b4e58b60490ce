#pragma once
// One key at a time, as tests build settings up step by step: each write is
// the window's own save (WriteStrings) with a single key, so what the tests
// check is what the program does.
#include <cstdint>
#include <string>
#include <string_view>

#include "romwright/app/ini_file.hpp"

namespace romwright::test {

// The INI text with key set to value, by the edits a save makes; a text
// without line ends takes freshLineEnd.
inline std::string IniReplace(std::string_view content, std::string_view section, std::string_view key,
                              std::string_view value, std::string_view freshLineEnd = "\n")
{
    const TIniPair pair{key, value};
    std::string out;
    IniApplyEdits(content, IniPlanWrites(content, section, {&pair, 1}, freshLineEnd),
                  [&](std::string_view piece) { out += piece; });
    return out;
}

// A replacement of the file of its own per call.
inline void WriteString(TIniFile& ini, std::string_view section, std::string_view key, std::string_view value)
{
    ini.WriteStrings(section, {{key, value}});
}

inline void WriteString(TIniFile&& ini, std::string_view section, std::string_view key, std::string_view value)
{
    WriteString(ini, section, key, value);
}

inline void WriteInteger(TIniFile& ini, std::string_view section, std::string_view key, std::int32_t value)
{
    WriteString(ini, section, key, std::to_string(value));
}

inline void WriteInteger(TIniFile&& ini, std::string_view section, std::string_view key, std::int32_t value)
{
    WriteInteger(ini, section, key, value);
}

} // namespace romwright::test
