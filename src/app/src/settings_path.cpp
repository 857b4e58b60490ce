#include "romwright/app/settings_path.hpp"

#include <string>

#include "romwright/platform/files.hpp"
#include "romwright/platform/user_folders.hpp"

namespace romwright {

namespace {

// Used only when the system cannot name the executable: the file then lies in
// the working folder rather than nowhere.
constexpr const char* FallbackExeName = "romwright";

} // namespace

std::string IniFileNameForExe(const std::string& exePath) { return WithoutExecutableSuffix(exePath) + ".ini"; }

std::string GetIniFileName(const std::string& exePath, const TUserFolders& folders)
{
    const std::string beside = IniFileNameForExe(exePath);
    if (CanReplaceFile(beside)) return beside;
    const std::string user = UserConfigFile(folders, "Romwright", "romwright.ini");
    return user.empty() ? beside : user;
}

std::string GetIniFileName()
{
    std::string exe = ExecutablePath();
    if (exe.empty()) exe = FallbackExeName;
    return GetIniFileName(exe, UserFolders());
}

void EnsureIniFolder(const std::string& iniFileName) { CreateFoldersFor(iniFileName); }

} // namespace romwright
