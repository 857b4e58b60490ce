#pragma once
#include <string>

#include "romwright/platform/user_folders.hpp"

namespace romwright {

// The settings file beside an executable: on Windows the path less its last
// four characters (the ".exe") plus ".ini"; elsewhere executables carry no
// extension, so ".ini" is appended to the whole path.
std::string IniFileNameForExe(const std::string& exePath);

// The settings file that is used: the one beside the executable when it can
// be saved there (it exists and can be written, or it is absent and its folder
// can be written), so a copy unpacked into a folder of one's own keeps its
// settings beside it. An installed copy, whose folder ordinary users cannot
// write, uses romwright.ini in the user's configuration folder instead:
// $XDG_CONFIG_HOME/romwright/ or ~/.config/romwright/, %APPDATA%\Romwright\ on
// Windows. Without any such folder the file beside the executable stays, and
// saving it reports the failure.
std::string GetIniFileName(const std::string& exePath, const TUserFolders& folders);

// The settings file of the running executable, for the running user.
std::string GetIniFileName();

// Creates the folders missing on the way to the settings file (the user's
// configuration folder before its first save; private to the user on POSIX).
// Call it before writing the file; a folder that cannot be made is left to
// the write, which then reports "Unable to write to ...".
void EnsureIniFolder(const std::string& iniFileName);

} // namespace romwright
