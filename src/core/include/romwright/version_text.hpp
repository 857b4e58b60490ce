#pragma once
// What every Romwright program answers to --version: its name and version,
// then the holder and the licence.
#include <string>
#include <string_view>

namespace romwright {

inline std::string VersionText(std::string_view program, std::string_view version)
{
    return std::string(program) + " " + std::string(version) +
           "\n"
           "Copyright (C) 2026 The Romwright developers.\n"
           "License MIT: <https://opensource.org/license/mit>.\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

} // namespace romwright
