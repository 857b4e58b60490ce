#include "romwright/common.hpp"

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <cwchar>
#include <cstdlib>
#else
#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#endif

namespace romwright {

namespace {

// Used only when the system cannot name the executable: the file then lies in
// the working folder rather than nowhere.
constexpr const char* FallbackExeName = "romwright";

#ifdef _WIN32
std::string Utf8FromWide(const std::wstring& wide)
{
    if (wide.empty()) return {};
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size, nullptr,
                          nullptr);
    return utf8;
}

std::wstring WideFromUtf8(const std::string& utf8)
{
    if (utf8.empty()) return {};
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
    return wide;
}

std::string ExecutablePath()
{
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return FallbackExeName;
        if (n < buffer.size()) {
            buffer.resize(n);
            break;
        }
        buffer.resize(buffer.size() * 2);
    }
    return Utf8FromWide(buffer);
}

TUserFolders UserFolders()
{
    TUserFolders folders;
    PWSTR known = nullptr;
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &known)) && known)
        folders.AppData = Utf8FromWide(known);
    ::CoTaskMemFree(known);
    if (folders.AppData.empty()) {
        if (const wchar_t* env = ::_wgetenv(L"APPDATA")) folders.AppData = Utf8FromWide(env);
    }
    return folders;
}

std::filesystem::path FolderOf(const std::wstring& path)
{
    const auto folder = std::filesystem::path(path).parent_path();
    return folder.empty() ? std::filesystem::path(L".") : folder;
}

// Read-only attributes and access rights both refuse a write, and only an
// attempt sees the rights; opening for write changes nothing in the file.
bool CanWriteExistingFile(const std::wstring& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0)
        return false;
    const HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    ::CloseHandle(h);
    return true;
}

// The settings are saved through a new file renamed over the old one, so the
// folder must take a new file: a probe is created there and deleted with its
// handle.
bool CanCreateFilesIn(const std::filesystem::path& folder)
{
    for (unsigned attempt = 0; attempt < 16; ++attempt) {
        const std::wstring probe = (folder / (L"romwright-probe-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                                              std::to_wstring(::GetTickCount() + attempt) + L".tmp"))
                                       .wstring();
        const HANDLE h = ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                       FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            ::CloseHandle(h);
            return true;
        }
        if (::GetLastError() != ERROR_FILE_EXISTS) return false;
    }
    return false;
}

bool UsableBesideExe(const std::string& iniFileName)
{
    const std::wstring path = WideFromUtf8(iniFileName);
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD err = ::GetLastError();
        if (err != ERROR_FILE_NOT_FOUND) return false;
    } else if (!CanWriteExistingFile(path)) {
        return false;
    }
    return CanCreateFilesIn(FolderOf(path));
}

std::string UserIniFileName(const TUserFolders& folders)
{
    if (folders.AppData.empty()) return {};
    std::string folder = folders.AppData;
    if (folder.back() != '\\' && folder.back() != '/') folder += '\\';
    return folder + "Romwright\\romwright.ini";
}
#else
std::string ExecutablePath()
{
    std::error_code ec;
    std::string path = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    if (ec || path.empty()) return FallbackExeName;
    // An executable replaced while running (an upgrade) is reported with this
    // suffix; its settings still belong beside the path it was started from.
    constexpr std::string_view Deleted = " (deleted)";
    if (path.ends_with(Deleted) && !std::filesystem::exists(path, ec))
        path.resize(path.size() - Deleted.size());
    return path;
}

TUserFolders UserFolders()
{
    TUserFolders folders;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME")) folders.XdgConfigHome = xdg;
    if (const char* home = std::getenv("HOME")) folders.Home = home;
    if (folders.Home.empty()) {
        long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
        std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
        passwd entry{};
        passwd* found = nullptr;
        if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
            folders.Home = found->pw_dir;
    }
    return folders;
}

// Effective ids, as the write itself will be judged; a read-only file system
// refuses here too.
bool CanWrite(const std::string& path, int mode)
{
    return ::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0;
}

std::string FolderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The settings are saved through a new file renamed over the old one, so the
// folder must take a new file as well; a symbolic link is written through, so
// it is the folder of the file it names.
bool UsableBesideExe(const std::string& iniFileName)
{
    struct stat st {};
    std::string target = iniFileName;
    if (::stat(iniFileName.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode) || !CanWrite(iniFileName, W_OK)) return false;
        std::error_code ec;
        const auto resolved = std::filesystem::canonical(iniFileName, ec);
        if (ec) return false;
        target = resolved.string();
    } else if (errno != ENOENT) {
        return false;
    }
    return CanWrite(FolderOf(target), W_OK | X_OK);
}

std::string UserIniFileName(const TUserFolders& folders)
{
    // A relative folder is no folder of the user's, whatever the working folder.
    std::string base;
    if (folders.XdgConfigHome.starts_with('/')) base = folders.XdgConfigHome;
    else if (folders.Home.starts_with('/')) base = folders.Home + (folders.Home.ends_with('/') ? "" : "/") + ".config";
    else return {};
    if (!base.ends_with('/')) base += '/';
    return base + "romwright/romwright.ini";
}
#endif

} // namespace

std::string IniFileNameForExe(const std::string& exePath)
{
#ifdef _WIN32
    // Four characters, not bytes: a UTF-8 character is never cut in half.
    std::size_t end = exePath.size();
    for (int dropped = 0; dropped < 4 && end > 0; ++dropped) {
        do
            --end;
        while (end > 0 && (static_cast<unsigned char>(exePath[end]) & 0xC0) == 0x80);
    }
    return exePath.substr(0, end) + ".ini";
#else
    return exePath + ".ini";
#endif
}

std::string GetIniFileName(const std::string& exePath, const TUserFolders& folders)
{
    const std::string beside = IniFileNameForExe(exePath);
    if (UsableBesideExe(beside)) return beside;
    const std::string user = UserIniFileName(folders);
    return user.empty() ? beside : user;
}

std::string GetIniFileName()
{
    return GetIniFileName(ExecutablePath(), UserFolders());
}

void EnsureIniFolder(const std::string& iniFileName)
{
#ifdef _WIN32
    const std::filesystem::path folder = std::filesystem::path(WideFromUtf8(iniFileName)).parent_path();
#else
    const std::filesystem::path folder = std::filesystem::path(iniFileName).parent_path();
#endif
    std::error_code ec;
    if (folder.empty() || std::filesystem::exists(folder, ec)) return;
    std::vector<std::filesystem::path> missing;
    for (auto p = folder; !p.empty() && !std::filesystem::exists(p, ec); p = p.parent_path()) {
        missing.push_back(p);
        if (p == p.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
#ifdef _WIN32
        ::CreateDirectoryW(it->c_str(), nullptr);
#else
        // Settings hold the user's paths: private folders, as XDG asks.
        ::mkdir(it->c_str(), 0700);
#endif
    }
}

} // namespace romwright
