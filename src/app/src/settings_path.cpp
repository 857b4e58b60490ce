#include "romwright/app/settings_path.hpp"

#include <string>

#include "romwright/platform/files.hpp"
#include "romwright/platform/user_folders.hpp"

namespace romwright {

namespace {

// Used only when the system cannot name the executable: the file then lies in
// the working folder rather than nowhere.
constexpr const char* FallbackExeName = "romwright";

// folders() is asked only when the file beside the executable will not do:
// on Windows the lookup loads DLLs that would slow every start.
template <class TFolders>
std::string IniFileName(const std::string& exePath, const TFolders& folders)
{
    const std::string beside = IniFileNameForExe(exePath);
    if (CanReplaceFile(beside)) return beside;
    const std::string user = UserConfigFile(folders(), "Romwright", "romwright.ini");
    return user.empty() ? beside : user;
}

} // namespace

std::string IniFileNameForExe(const std::string& exePath) { return WithoutExecutableSuffix(exePath) + ".ini"; }

std::string GetIniFileName(const std::string& exePath, const TUserFolders& folders)
{
    return IniFileName(exePath, [&] { return folders; });
}

std::string GetIniFileName()
{
    std::string exe = ExecutablePath();
    if (exe.empty()) exe = FallbackExeName;
    return IniFileName(exe, [] { return UserFolders(); });
}

void EnsureIniFolder(const std::string& iniFileName) { CreateFoldersFor(iniFileName); }

} // namespace romwright
