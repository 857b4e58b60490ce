#pragma once
#include <string>

namespace romwright {

// The settings file for an executable path: on Windows the path less its last
// four characters (the ".exe") plus ".ini"; elsewhere executables carry no
// extension, so ".ini" is appended to the whole path.
std::string IniFileNameForExe(const std::string& exePath);

// The settings file of the running executable, located by the system.
std::string GetIniFileName();

} // namespace romwright
