#include "romwright/platform/user_folders.hpp"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "romwright/text.hpp"
#include "missing_folders.hpp"

namespace romwright {

void CreateFoldersFor(const std::string& path)
{
    // Settings hold the user's paths: private folders, as XDG asks.
    for (const auto& folder : detail::MissingFolders(std::filesystem::path(path).parent_path()))
        ::mkdir(folder.c_str(), 0700);
}

std::string ExecutablePath()
{
    std::error_code ec;
    std::string path = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    if (ec) return {};
    // An executable replaced while running (an upgrade) is reported with this
    // suffix; its settings still belong beside the path it was started from.
    constexpr std::string_view Deleted = " (deleted)";
    if (path.ends_with(Deleted) && !std::filesystem::exists(path, ec)) path.resize(path.size() - Deleted.size());
    return path;
}

TUserFolders UserFolders()
{
    TUserFolders folders;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME")) folders.XdgConfigHome = xdg;
    if (const char* home = std::getenv("HOME")) folders.Home = home;
    if (folders.Home.empty()) {
        const long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
        std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
        passwd entry{};
        passwd* found = nullptr;
        if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
            folders.Home = found->pw_dir;
    }
    return folders;
}

std::string UserConfigFile(const TUserFolders& folders, const std::string& appFolder, const std::string& fileName)
{
    // A relative folder is no folder of the user's, whatever the working folder.
    std::string base;
    if (folders.XdgConfigHome.starts_with('/')) base = folders.XdgConfigHome;
    else if (folders.Home.starts_with('/')) base = folders.Home + (folders.Home.ends_with('/') ? "" : "/") + ".config";
    else return {};
    if (!base.ends_with('/')) base += '/';
    return base + ToLowerAscii(appFolder) + "/" + fileName;
}

std::string WithoutExecutableSuffix(const std::string& exePath) { return exePath; }

} // namespace romwright
