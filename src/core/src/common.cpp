#include "romwright/common.hpp"

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

namespace romwright {

namespace {

// Used only when the system cannot name the executable: the file then lies in
// the working folder rather than nowhere.
constexpr const char* FallbackExeName = "romwright";

#ifdef _WIN32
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
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, buffer.data(), static_cast<int>(buffer.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, buffer.data(), static_cast<int>(buffer.size()), utf8.data(),
                          size, nullptr, nullptr);
    return utf8;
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

std::string GetIniFileName()
{
    return IniFileNameForExe(ExecutablePath());
}

} // namespace romwright
