#include "romwright/app/settings_path.hpp"

#include <filesystem>
#include <string>

#include "romwright/platform/files.hpp"
#include "romwright/platform/user_folders.hpp"

// The folders the build installs programs to: where the build was configured
// to, and where its package puts them. Windows builds name none.
#ifndef ROMWRIGHT_INSTALL_BINDIR
#define ROMWRIGHT_INSTALL_BINDIR ""
#endif
#ifndef ROMWRIGHT_PACKAGE_BINDIR
#define ROMWRIGHT_PACKAGE_BINDIR ""
#endif

namespace romwright {

namespace {

// Used only when the system cannot name the executable: the file then lies in
// the working folder rather than nowhere.
constexpr const char* FallbackExeName = "romwright";

std::string Normal(const std::string& folder)
{
    std::string normal = std::filesystem::path(folder).lexically_normal().string();
    while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
    return normal;
}

// The folder is one of bindirs, by name or as the same folder reached
// through links.
bool IsOneOf(const std::string& folder, std::span<const std::string> bindirs)
{
    for (const std::string& bindir : bindirs)
        if (!bindir.empty() && (Normal(folder) == Normal(bindir) || SameFile(folder, bindir))) return true;
    return false;
}

} // namespace

std::string IniFileNameForExe(const std::string& exePath) { return WithoutExecutableSuffix(exePath) + ".ini"; }

namespace {

// folders() is asked only when the file beside the executable will not do:
// on Windows the lookup loads DLLs that would slow every start.
template <class TFolders>
TIniFiles IniFiles(const std::string& exePath, std::span<const std::string> installBindirs, const TFolders& folders)
{
    const std::string beside = IniFileNameForExe(exePath);
    const bool installed = IsOneOf(std::filesystem::path(exePath).parent_path().string(), installBindirs);
    if (!installed && CanReplaceFile(beside)) return {beside};
    const std::string user = UserConfigFile(folders(), "Romwright", "romwright.ini");
    if (user.empty()) return {beside, installed ? std::string() : beside};
    return {PathKind(user) == TPathKind::Missing ? beside : user, user};
}

} // namespace

TIniFiles GetIniFiles(const std::string& exePath, std::span<const std::string> installBindirs,
                      const TUserFolders& folders)
{
    return IniFiles(exePath, installBindirs, [&] { return folders; });
}

TIniFiles GetIniFiles()
{
    static const std::string bindirs[] = {ROMWRIGHT_INSTALL_BINDIR, ROMWRIGHT_PACKAGE_BINDIR};
    std::string exe = ExecutablePath();
    if (exe.empty()) exe = FallbackExeName;
    return IniFiles(exe, bindirs, [] { return UserFolders(); });
}

void EnsureIniFolder(const std::string& iniFileName) { CreateFoldersFor(iniFileName); }

} // namespace romwright
