// The POSIX side of what the settings need: where files may be written, the
// executable's own path, the user's folders and loading a whole file. Kept
// apart from the conversion's files so that a program that only converts
// does not carry std::filesystem and what it pulls in.
#include "romwright/platform.hpp"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "romwright/text.hpp"
#include "missing_folders.hpp"
#include "posix_files.hpp"

namespace romwright {

using detail::DirectoryOf;
using detail::TFd;

TPathKind PathKind(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? TPathKind::Missing : TPathKind::Other;
    return S_ISREG(st.st_mode) ? TPathKind::Regular : TPathKind::Other;
}

bool CanWriteExistingFile(const std::string& path)
{
    TFd fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC));
    return fd.Get() >= 0;
}

namespace {

// Effective ids, as the write itself will be judged; a read-only file system
// refuses here too.
bool CanAccess(const std::string& path, int mode) { return ::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0; }

} // namespace

bool CanReplaceFile(const std::string& path)
{
    struct stat st {};
    std::string target = path;
    if (::stat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode) || !CanAccess(path, W_OK)) return false;
        std::error_code ec;
        const auto resolved = std::filesystem::canonical(path, ec);
        if (ec) return false;
        target = resolved.string();
    } else if (errno != ENOENT) {
        return false;
    }
    return CanAccess(DirectoryOf(target), W_OK | X_OK);
}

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

std::unique_ptr<TFileBytes> TFileBytes::Load(const std::string& path)
{
    auto bytes = std::make_unique<TFileBytes>();
    constexpr std::size_t MapFrom = 16 << 20;
    TFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    struct stat st {};
    if (fd.Get() >= 0 && ::fstat(fd.Get(), &st) == 0 && S_ISREG(st.st_mode) &&
        static_cast<std::uintmax_t>(st.st_size) >= MapFrom) {
        const auto size = static_cast<std::size_t>(st.st_size);
        void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd.Get(), 0);
        if (map != MAP_FAILED) {
            bytes->map_ = map;
            bytes->view_ = {static_cast<const char*>(map), size};
            return bytes;
        }
    }
    fd.Close();
    if (!ReadWholeFile(path, bytes->copy_)) return nullptr;
    bytes->view_ = bytes->copy_;
    return bytes;
}

TFileBytes::~TFileBytes()
{
    if (map_ != nullptr) ::munmap(map_, view_.size());
}

} // namespace romwright
