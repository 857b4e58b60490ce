#include "romwright/platform/user_folders.hpp"

#include <cstdlib>
#include <filesystem>
#include <string>

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include "romwright/platform/system_function.hpp"
#include "romwright/platform/wide_text.hpp"
#include "romwright/text.hpp"
#include "missing_folders.hpp"

namespace romwright {

void CreateFoldersFor(const std::string& path)
{
    for (const auto& folder : detail::MissingFolders(std::filesystem::path(Widen(path)).parent_path()))
        ::CreateDirectoryW(folder.c_str(), nullptr);
}

std::string ExecutablePath()
{
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return {};
        if (n < buffer.size()) {
            buffer.resize(n);
            break;
        }
        buffer.resize(buffer.size() * 2);
    }
    return Narrow(buffer);
}

TUserFolders UserFolders()
{
    TUserFolders folders;
    using TGetKnownFolderPath = HRESULT(WINAPI*)(REFKNOWNFOLDERID, DWORD, HANDLE, PWSTR*);
    using TTaskMemFree = void(WINAPI*)(LPVOID);
    static const auto getKnownFolderPath = SystemFunction<TGetKnownFolderPath>(L"shell32.dll", "SHGetKnownFolderPath");
    static const auto taskMemFree = SystemFunction<TTaskMemFree>(L"ole32.dll", "CoTaskMemFree");
    PWSTR known = nullptr;
    if (getKnownFolderPath && taskMemFree) {
        if (SUCCEEDED(getKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &known)) && known)
            folders.AppData = Narrow(known);
        taskMemFree(known);
    }
    if (folders.AppData.empty()) {
        if (const wchar_t* env = ::_wgetenv(L"APPDATA")) folders.AppData = Narrow(env);
    }
    return folders;
}

std::string UserConfigFile(const TUserFolders& folders, const std::string& appFolder, const std::string& fileName)
{
    if (folders.AppData.empty()) return {};
    std::string folder = folders.AppData;
    if (folder.back() != '\\' && folder.back() != '/') folder += '\\';
    return folder + appFolder + "\\" + fileName;
}

std::string WithoutExecutableSuffix(const std::string& exePath)
{
    // Four characters, not bytes: a UTF-8 character is never cut in half.
    return std::string(Utf8DropLast(exePath, 4));
}

} // namespace romwright
