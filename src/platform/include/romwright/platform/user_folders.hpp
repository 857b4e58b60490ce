#pragma once
// Where a program and its user's settings live: the running executable, the
// user's configuration folder and the folders on the way to a file there.
#include <string>

namespace romwright {

// Creates the folders missing on the way to the file at path, private to the
// user where the system has owners. A folder that cannot be made is left to
// the write that follows, which reports it.
void CreateFoldersFor(const std::string& path);

// The running executable's path, or "" when the system cannot name it.
std::string ExecutablePath();

// Where the per-user configuration folder comes from. The running program
// fills this from its environment; tests hand in their own.
struct TUserFolders {
    std::string XdgConfigHome; // $XDG_CONFIG_HOME; empty when unset
    std::string Home;          // $HOME, or the user's home from the password database
    std::string AppData;       // Windows: the roaming application-data folder
};

// The running user's folders.
TUserFolders UserFolders();

// The per-user configuration file fileName of the application appFolder, in
// the system's way: $XDG_CONFIG_HOME/<appfolder>/ or ~/.config/<appfolder>/
// (lower case), %APPDATA%\<AppFolder>\ on Windows; "" without such a folder.
std::string UserConfigFile(const TUserFolders& folders, const std::string& appFolder, const std::string& fileName);

// An executable's path less the suffix the system gives executables: on
// Windows its last four characters (the ".exe"), counted in characters so a
// UTF-8 one is never cut; elsewhere there is none.
std::string WithoutExecutableSuffix(const std::string& exePath);

} // namespace romwright
