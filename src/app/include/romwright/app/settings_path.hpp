#pragma once
#include <span>
#include <string>
#include <utility>

#include "romwright/platform/user_folders.hpp"

namespace romwright {

// The settings file beside an executable: on Windows the path less its last
// four characters (the ".exe") plus ".ini"; elsewhere executables carry no
// extension, so ".ini" is appended to the whole path.
std::string IniFileNameForExe(const std::string& exePath);

// Where the window reads its settings and where it saves them.
struct TIniFiles {
    TIniFiles(std::string load, std::string save) : Load(std::move(load)), Save(std::move(save)) {}
    // One file for both.
    TIniFiles(std::string both) : Load(both), Save(std::move(both)) {}

    std::string Load;
    std::string Save;
};

// The settings files of an executable, for a user with these folders.
//
// A copy in a folder of its own keeps its settings beside it: the file beside
// the executable is used when it can be saved there (it exists and can be
// written, or it is absent and its folder can be written).
//
// Otherwise the user's romwright.ini is saved: $XDG_CONFIG_HOME/romwright/ or
// ~/.config/romwright/, %APPDATA%\Romwright\ on Windows. Until that file
// exists, the one beside the executable is read (shared defaults an
// administrator may put there). A copy in one of installBindirs, the folders
// the build installs programs to, always takes this way, whoever runs it:
// an installed program never writes beside itself.
//
// Without any user folder a copy outside installBindirs keeps the file beside
// it, and saving it reports the failure; an installed copy then has nowhere
// to save (Save is empty).
TIniFiles GetIniFiles(const std::string& exePath, std::span<const std::string> installBindirs,
                      const TUserFolders& folders);

// The settings files of the running executable, for the running user.
TIniFiles GetIniFiles();

// Creates the folders missing on the way to the settings file (the user's
// configuration folder before its first save; private to the user on POSIX).
// Call it before writing the file; a folder that cannot be made is left to
// the write, which then reports "Unable to write to ...".
void EnsureIniFolder(const std::string& iniFileName);

} // namespace romwright
