#include "romwright/platform/files.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <vector>
#include <string>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "romwright/errors.hpp"
#include "romwright/platform/test_seams.hpp"
#include "romwright/platform/wide_text.hpp"

namespace romwright {

namespace {

// The system's own sentence, cut the way the user sees it after "Cannot
// create file "x". ": no trailing blanks, line breaks or full stops. A code
// the system has no text for keeps its number.
std::string ReasonText(DWORD code)
{
    wchar_t* buffer = nullptr;
    const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS |
                                         FORMAT_MESSAGE_ALLOCATE_BUFFER,
                                     nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text(buffer != nullptr ? buffer : L"", buffer != nullptr ? n : 0);
    if (buffer != nullptr) ::LocalFree(buffer);
    while (!text.empty() && (text.back() <= L' ' || text.back() == L'.')) text.pop_back();
    return text.empty() ? "I/O error " + std::to_string(code) : Narrow(text);
}

[[noreturn]] void Refuse(const std::string& createText, DWORD code)
{
    throw ERomwrightError(createText + ". " + ReasonText(code));
}

// Another run reading or replacing the same file holds it for moments; a
// rename refused meanwhile is tried again for about a second.
bool Passing(DWORD code)
{
    return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION || code == ERROR_ACCESS_DENIED;
}

std::function<void()> ReplaceRefusedHook;

template <typename F>
bool Retried(F step)
{
    for (DWORD wait = 1;; wait *= 2) {
        if (step()) return true;
        const DWORD err = ::GetLastError();
        if (!Passing(err) || wait > 512) {
            ::SetLastError(err);
            return false;
        }
        if (ReplaceRefusedHook) ReplaceRefusedHook();
        ::Sleep(wait);
    }
}

class THandle {
public:
    explicit THandle(HANDLE handle) : handle_(handle) {}
    ~THandle()
    {
        if (Valid()) ::CloseHandle(handle_);
    }
    THandle(const THandle&) = delete;
    THandle& operator=(const THandle&) = delete;

    bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return handle_; }
    HANDLE Release()
    {
        const HANDLE handle = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        return handle;
    }

private:
    HANDLE handle_;
};

// A handle for looking at what path names, links followed; backup semantics
// lets it open a folder too, and no access right is asked for.
HANDLE OpenForQuery(const std::wstring& path)
{
    return ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// The attributes of what path names, links followed, as stat() sees them.
DWORD TargetAttributes(const std::wstring& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return attributes;
    THandle handle(OpenForQuery(path));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!handle.Valid() || !::GetFileInformationByHandle(handle.Get(), &info)) return INVALID_FILE_ATTRIBUTES;
    return info.dwFileAttributes;
}

bool IsDirectory(DWORD attributes)
{
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The path up to and including its last separator, where the temporary file
// goes: "" for the working folder, and "C:" stays on that drive's folder.
std::wstring FolderPrefix(const std::wstring& path)
{
    const auto sep = path.find_last_of(L"\\/");
    if (sep != std::wstring::npos) return path.substr(0, sep + 1);
    if (path.size() >= 2 && path[1] == L':') return path.substr(0, 2);
    return {};
}

// Writes through a symbolic link to the file it names, as truncating would;
// a link whose target is missing is replaced itself.
std::wstring ResolveOutput(const std::wstring& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return path;
    THandle handle(OpenForQuery(path));
    if (!handle.Valid()) return path;
    std::wstring final(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetFinalPathNameByHandleW(handle.Get(), final.data(), static_cast<DWORD>(final.size()),
                                                    FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n == 0) return path;
        if (n < final.size()) {
            final.resize(n);
            return final;
        }
        final.resize(n);
    }
}

std::wstring TempName(const std::wstring& prefix)
{
    static std::atomic<unsigned> counter{0};
    LARGE_INTEGER now{};
    ::QueryPerformanceCounter(&now);
    const unsigned long long mix = static_cast<unsigned long long>(now.QuadPart) * 0x9E3779B97F4A7C15ull ^
                                   (static_cast<unsigned long long>(::GetCurrentProcessId()) << 20) ^
                                   counter.fetch_add(1);
    wchar_t digits[17];
    for (int i = 15; i >= 0; --i) digits[15 - i] = L"0123456789abcdef"[(mix >> (4 * i)) & 0xF];
    digits[16] = L'\0';
    return prefix + L".romwright-" + digits;
}

HANDLE AsHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

} // namespace

std::string SystemErrorText(int code)
{
    switch (code) {
    case ERROR_ACCESS_DENIED:
        return "File access denied";
    case ERROR_TOO_MANY_OPEN_FILES:
        return "Too many open files";
    case ERROR_FILE_NOT_FOUND:
        return "The specified file was not found";
    default:
        return ReasonText(static_cast<DWORD>(code));
    }
}

bool FileExists(const std::string& path)
{
    if (path.empty()) return false;
    const DWORD attributes = TargetAttributes(Widen(path));
    return attributes != INVALID_FILE_ATTRIBUTES && !IsDirectory(attributes);
}

std::string InputPathProblem(const std::string& path)
{
    const std::wstring wide = Widen(path);
    // Writers may hold it: this only asks whether it can be read at all.
    THandle handle(::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle.Valid()) {
        // The C library's words, as the POSIX build gives them.
        switch (const DWORD err = ::GetLastError()) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_NETPATH:
            return std::strerror(ENOENT);
        case ERROR_ACCESS_DENIED:
            return std::strerror(IsDirectory(TargetAttributes(wide)) ? EISDIR : EACCES);
        default:
            return ReasonText(err);
        }
    }
    return ::GetFileType(handle.Get()) == FILE_TYPE_DISK ? std::string() : "Not a regular file";
}

std::string OutputPathProblem(const std::string& path)
{
    const std::wstring wide = Widen(path);
    if (IsDirectory(TargetAttributes(wide))) return std::strerror(EISDIR);
    THandle handle(OpenForQuery(wide));
    return handle.Valid() && ::GetFileType(handle.Get()) != FILE_TYPE_DISK ? "Not a regular file" : std::string();
}

std::int64_t RegularFileSize(const std::string& path)
{
    if (path.empty()) return -1;
    THandle h(OpenForQuery(Widen(path)));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!h.Valid() || !::GetFileInformationByHandle(h.Get(), &info) || IsDirectory(info.dwFileAttributes))
        return -1;
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow);
}

bool SameFile(const std::string& a, const std::string& b)
{
    THandle ha(OpenForQuery(Widen(a)));
    THandle hb(OpenForQuery(Widen(b)));
    BY_HANDLE_FILE_INFORMATION ia{}, ib{};
    return ha.Valid() && hb.Valid() && ::GetFileInformationByHandle(ha.Get(), &ia) &&
           ::GetFileInformationByHandle(hb.Get(), &ib) && ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
           ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
}

bool IsStandardOutput(const std::string& path)
{
    const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (out == nullptr || out == INVALID_HANDLE_VALUE || ::GetFileType(out) != FILE_TYPE_DISK) return false;
    THandle h(OpenForQuery(Widen(path)));
    BY_HANDLE_FILE_INFORMATION ip{}, io{};
    return h.Valid() && ::GetFileInformationByHandle(h.Get(), &ip) && ::GetFileInformationByHandle(out, &io) &&
           ip.dwVolumeSerialNumber == io.dwVolumeSerialNumber && ip.nFileIndexHigh == io.nFileIndexHigh &&
           ip.nFileIndexLow == io.nFileIndexLow;
}

std::string FinalPathComponent(const std::string& path)
{
    const auto sep = path.find_last_of("\\/:");
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

TPathKind PathKind(const std::string& path)
{
    const std::wstring wide = Widen(path);
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD err = ::GetLastError();
        return err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND ? TPathKind::Missing : TPathKind::Other;
    }
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return IsDirectory(attributes) ? TPathKind::Other : TPathKind::Regular;
    // A link: what it names, or nothing when that is gone.
    THandle handle(OpenForQuery(wide));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!handle.Valid()) {
        const DWORD err = ::GetLastError();
        return err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND ? TPathKind::Missing : TPathKind::Other;
    }
    if (!::GetFileInformationByHandle(handle.Get(), &info) || IsDirectory(info.dwFileAttributes))
        return TPathKind::Other;
    return ::GetFileType(handle.Get()) == FILE_TYPE_DISK ? TPathKind::Regular : TPathKind::Other;
}

namespace {

// Read-only attributes and access rights both refuse a write, and only an
// attempt sees the rights; opening for write changes nothing in the file.
bool CanWriteExisting(const std::wstring& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0)
        return false;
    const THandle h(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return h.Valid();
}

std::filesystem::path FolderOf(const std::wstring& path)
{
    const auto folder = std::filesystem::path(path).parent_path();
    return folder.empty() ? std::filesystem::path(L".") : folder;
}

// A file saved through a new file renamed over the old one needs a folder
// that takes a new file: a probe is created there and deleted with its
// handle. ERROR_SUCCESS when it could be.
DWORD ProbeFolder(const std::filesystem::path& folder)
{
    for (unsigned attempt = 0; attempt < 16; ++attempt) {
        const std::wstring probe = (folder / (L"romwright-probe-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                                              std::to_wstring(::GetTickCount() + attempt) + L".tmp"))
                                       .wstring();
        const HANDLE h = ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                       FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            ::CloseHandle(h);
            return ERROR_SUCCESS;
        }
        if (::GetLastError() != ERROR_FILE_EXISTS) return ::GetLastError();
    }
    return ERROR_FILE_EXISTS;
}

bool CanCreateFilesIn(const std::filesystem::path& folder) { return ProbeFolder(folder) == ERROR_SUCCESS; }

// A folder that exists but refuses new files is named as the cause: the
// output file itself may well be writable.
[[noreturn]] void RefuseFolder(const std::wstring& target, const std::string& createText, DWORD code)
{
    const std::filesystem::path folder = FolderOf(target);
    if (code == ERROR_ACCESS_DENIED && IsDirectory(TargetAttributes(folder.wstring())))
        throw ERomwrightError(FolderNotWritableText(Narrow(folder.wstring())));
    Refuse(createText, code);
}

// The refusals the output file itself meets, before anything is written: a
// folder, the read-only attribute (Wine run as root would replace such a
// file), and access rights, which only an attempt to open it sees. A file
// another program has open is no refusal: it is only busy.
void RefuseUnwritableTarget(const std::wstring& target, const std::string& createText)
{
    const DWORD attributes = TargetAttributes(target);
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) Refuse(createText, ERROR_ACCESS_DENIED);
    const THandle h(::CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.Valid() && ::GetLastError() == ERROR_ACCESS_DENIED) Refuse(createText, ERROR_ACCESS_DENIED);
}

bool MarkForDeletion(HANDLE handle, bool deleted)
{
    FILE_DISPOSITION_INFO info{static_cast<BOOLEAN>(deleted)};
    return ::SetFileInformationByHandle(handle, FileDispositionInfo, &info, sizeof info) != 0;
}

// The NT form of a path's full form (\??\C:\x), which a rename by handle
// takes on every Windows and on Wine.
std::wstring NtPath(const std::wstring& path)
{
    std::wstring full(::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr), L'\0');
    const DWORD n = full.empty() ? 0 : ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n == 0 || n >= full.size()) return {};
    full.resize(n);
    if (full.starts_with(L"\\\\?\\")) return L"\\??\\" + full.substr(4);
    if (full.starts_with(L"\\\\")) return L"\\??\\UNC\\" + full.substr(2);
    return L"\\??\\" + full;
}

// Gives an open file the name target, replacing what is there; made ready
// ahead, so that the moment between unmarking the file and renaming it holds
// nothing else. With POSIX semantics (Windows 10 1809 and later) a file
// others hold open, sharing its deletion as a run reading it does, is
// replaced at once; elsewhere the plain rename, which waits for them.
class TRenameTo {
public:
    explicit TRenameTo(const std::wstring& target)
    {
        const std::wstring name = NtPath(target);
        if (name.empty()) return;
        const auto bytes = static_cast<DWORD>(name.size() * sizeof(wchar_t));
        buffer_.resize(offsetof(FILE_RENAME_INFO, FileName) + bytes + sizeof(wchar_t));
        auto* const info = Info();
        info->RootDirectory = nullptr;
        info->FileNameLength = bytes;
        std::memcpy(info->FileName, name.data(), bytes);
    }

    bool Apply(HANDLE handle)
    {
        if (buffer_.empty()) {
            ::SetLastError(ERROR_INVALID_NAME);
            return false;
        }
        const auto size = static_cast<DWORD>(buffer_.size());
        if (!plain_) {
            // FileRenameInfoEx and its flags (replace, POSIX semantics), which
            // the headers show only to builds for Windows 10 alone; the flags
            // take the place of ReplaceIfExists.
            const DWORD flags = 0x1 | 0x2;
            std::memcpy(buffer_.data(), &flags, sizeof flags);
            if (::SetFileInformationByHandle(handle, static_cast<FILE_INFO_BY_HANDLE_CLASS>(22), Info(), size))
                return true;
            const DWORD err = ::GetLastError();
            if (err != ERROR_INVALID_PARAMETER && err != ERROR_NOT_SUPPORTED && err != ERROR_INVALID_FUNCTION)
                return false;
            plain_ = true;
            std::memset(buffer_.data(), 0, sizeof flags);
            Info()->ReplaceIfExists = TRUE;
        }
        return ::SetFileInformationByHandle(handle, FileRenameInfo, Info(), size) != 0;
    }

private:
    FILE_RENAME_INFO* Info() { return reinterpret_cast<FILE_RENAME_INFO*>(buffer_.data()); }

    std::vector<unsigned char> buffer_;
    bool plain_ = false;
};

// Ctrl+C or closing the console ends the process through ExitProcess, whose
// closing of handles deletes a temporary file marked for deletion; the
// handler lets only the unmarking and the rename finish first, and removes a
// file that could not be marked.
// Recursive: a batch holds it across all its renames, each of which takes it.
std::recursive_mutex CommitMutex;
std::vector<std::wstring> UnmarkedTemps;

BOOL WINAPI RemoveTempsAtConsoleEnd(DWORD)
{
    const std::lock_guard<std::recursive_mutex> lock(CommitMutex);
    for (const auto& name : UnmarkedTemps) ::DeleteFileW(name.c_str());
    return FALSE;
}

// The file the text is written to before it takes the output's place. It is
// marked for deletion from its creation until just before its rename, so
// the system removes it whenever the process ends without renaming it, even
// killed (the wineserver too closes a dead process's handles).
class TTempFile {
public:
    TTempFile(const std::wstring& target, const std::string& createText)
    {
        static const bool watched = ::SetConsoleCtrlHandler(RemoveTempsAtConsoleEnd, TRUE) != 0;
        (void)watched;
        const std::wstring prefix = FolderPrefix(target);
        for (int attempt = 0;; ++attempt) {
            name_ = TempName(prefix);
            // Nobody else writes it; deleting is left open for the console
            // handler.
            handle_ = ::CreateFileW(name_.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
            if (handle_ != INVALID_HANDLE_VALUE) break;
            const DWORD err = ::GetLastError();
            if ((err != ERROR_FILE_EXISTS && err != ERROR_ALREADY_EXISTS) || attempt >= 100)
                RefuseFolder(target, createText, err);
        }
        marked_ = MarkForDeletion(handle_, true);
        if (!marked_) {
            const std::lock_guard<std::recursive_mutex> lock(CommitMutex);
            UnmarkedTemps.push_back(name_);
        }
    }
    ~TTempFile()
    {
        if (!committed_ && !marked_ && handle_ != INVALID_HANDLE_VALUE) marked_ = MarkForDeletion(handle_, true);
        if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
        if (!committed_ && !marked_) ::DeleteFileW(name_.c_str());
        const std::lock_guard<std::recursive_mutex> lock(CommitMutex);
        std::erase(UnmarkedTemps, name_);
    }
    TTempFile(const TTempFile&) = delete;
    TTempFile& operator=(const TTempFile&) = delete;

    HANDLE Handle() const { return handle_; }

    // Unmarked and renamed by its handle, so no other file can take its
    // name in between; where the system cannot rename by handle, closed and
    // renamed by name. False, with the system's error, when it stays.
    bool RenameOver(const std::wstring& target)
    {
        TRenameTo rename(target);
        const std::lock_guard<std::recursive_mutex> lock(CommitMutex);
        if (marked_ && !MarkForDeletion(handle_, false)) return false;
        marked_ = false;
        if (Retried([&] { return rename.Apply(handle_); })) {
            committed_ = true;
            return true;
        }
        const DWORD err = ::GetLastError();
        if (err != ERROR_INVALID_PARAMETER && err != ERROR_NOT_SUPPORTED && err != ERROR_INVALID_FUNCTION &&
            err != ERROR_INVALID_NAME) {
            marked_ = MarkForDeletion(handle_, true);
            ::SetLastError(err);
            return false;
        }
        if (!::CloseHandle(handle_)) return false;
        handle_ = INVALID_HANDLE_VALUE;
        committed_ = Retried([&] {
            return ::MoveFileExW(name_.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
        });
        return committed_;
    }

private:
    std::wstring name_;
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    bool marked_ = false;
    bool committed_ = false;
};

} // namespace

std::string_view TextLineEnd() { return "\r\n"; }

bool CanWriteExistingFile(const std::string& path) { return CanWriteExisting(Widen(path)); }

bool CanReplaceFile(const std::string& path)
{
    const std::wstring wide = Widen(path);
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        if (::GetLastError() != ERROR_FILE_NOT_FOUND) return false;
    } else if (!CanWriteExisting(wide)) {
        return false;
    }
    return CanCreateFilesIn(FolderOf(wide));
}

// Read, never mapped: a mapped file could not be replaced by the rename
// that saves it.
std::unique_ptr<TFileBytes> TFileBytes::Load(const std::string& path)
{
    auto bytes = std::make_unique<TFileBytes>();
    if (!ReadWholeFile(path, bytes->copy_)) return nullptr;
    bytes->view_ = bytes->copy_;
    return bytes;
}

TFileBytes::~TFileBytes() = default;

TInputFile::TInputFile(const std::string& path)
{
    const std::wstring wide = Widen(path);
    const std::string notRegular = "The file \"" + path + "\" is not a regular file";
    // Others may read along, but no one may write while the run reads; a
    // file renamed over it (another run replacing it) leaves the run its text.
    THandle handle(::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!handle.Valid()) {
        const DWORD err = ::GetLastError();
        // A folder cannot be opened as a file at all; say what it is, as on Linux.
        if (err == ERROR_ACCESS_DENIED && IsDirectory(TargetAttributes(wide))) throw ERomwrightError(notRegular);
        throw ERomwrightError(SystemErrorText(static_cast<int>(err)));
    }
    // Consoles, pipes and devices (CON, NUL, COM1) could block or never end.
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(handle.Get()) != FILE_TYPE_DISK || !::GetFileInformationByHandle(handle.Get(), &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        throw ERomwrightError(notRegular);
    size_ = static_cast<std::uint64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
    handle_ = reinterpret_cast<std::intptr_t>(handle.Release());
}

namespace {

// A new file in the folder for temporary files that the system deletes when
// its handle closes, however the program ends; INVALID_HANDLE_VALUE where
// none can be made.
HANDLE TemporaryFileDeletedOnClose()
{
    wchar_t folder[MAX_PATH + 1];
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, folder);
    wchar_t name[MAX_PATH + 1];
    if (length == 0 || length > MAX_PATH || !::GetTempFileNameW(folder, L"rwi", 0, name)) return INVALID_HANDLE_VALUE;
    const HANDLE file = ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) ::DeleteFileW(name);
    return file;
}

} // namespace

TInputFile::TInputFile(TStandardInput)
{
    // The C runtime's standard input in binary too, should anything read it.
    ::_setmode(::_fileno(stdin), _O_BINARY);
    const HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
    if (in == nullptr || in == INVALID_HANDLE_VALUE) throw ERomwrightError(SystemErrorText(ERROR_INVALID_HANDLE));
    if (::GetFileType(in) == FILE_TYPE_DISK) {
        // A handle of its own on the same open file: closing it leaves
        // standard input open, and it reads on from where that stands.
        HANDLE own = nullptr;
        if (!::DuplicateHandle(::GetCurrentProcess(), in, ::GetCurrentProcess(), &own, 0, FALSE,
                               DUPLICATE_SAME_ACCESS))
            throw ERomwrightError(SystemErrorText(static_cast<int>(::GetLastError())));
        handle_ = reinterpret_cast<std::intptr_t>(own);
        LARGE_INTEGER at{}, size{};
        const LARGE_INTEGER zero{};
        if (::SetFilePointerEx(own, zero, &at, FILE_CURRENT) && at.QuadPart > 0)
            start_ = static_cast<std::uint64_t>(at.QuadPart);
        if (::GetFileSizeEx(own, &size) && static_cast<std::uint64_t>(size.QuadPart) > start_)
            size_ = static_cast<std::uint64_t>(size.QuadPart) - start_;
        return;
    }
    // Anything else is read whole first, so that it can be read again: into
    // a temporary file the system deletes with its handle, which costs no
    // memory of the run's, or where none can be made, into memory.
    THandle spool(TemporaryFileDeletedOnClose());
    const bool spooled = spool.Valid();
    const auto fail = [](DWORD err) { throw ERomwrightError(SystemErrorText(static_cast<int>(err))); };
    std::size_t used = 0;
    held_.resize(64 * 1024);
    for (;;) {
        if (!spooled && used == held_.size()) held_.resize(2 * held_.size());
        char* const into = spooled ? held_.data() : held_.data() + used;
        const std::size_t room = spooled ? held_.size() : held_.size() - used;
        DWORD got = 0;
        if (!::ReadFile(in, into, static_cast<DWORD>(std::min<std::size_t>(room, 1u << 30)), &got, nullptr)) {
            const DWORD err = ::GetLastError();
            // A pipe whose writer is done ends so.
            if (err == ERROR_BROKEN_PIPE || err == ERROR_HANDLE_EOF) break;
            fail(err);
        }
        if (got == 0) break;
        used += got;
        DWORD put = 0;
        if (spooled && (!::WriteFile(spool.Get(), into, got, &put, nullptr) || put != got)) fail(::GetLastError());
    }
    size_ = used;
    if (!spooled) {
        held_.resize(used);
        return;
    }
    held_.clear();
    held_.shrink_to_fit();
    const LARGE_INTEGER start{};
    if (!::SetFilePointerEx(spool.Get(), start, nullptr, FILE_BEGIN)) fail(::GetLastError());
    handle_ = reinterpret_cast<std::intptr_t>(spool.Release());
}

TInputFile::~TInputFile()
{
    if (AsHandle(handle_) != INVALID_HANDLE_VALUE) ::CloseHandle(AsHandle(handle_));
}

std::size_t TInputFile::ReadAt(std::uint64_t offset, char* buffer, std::size_t size)
{
    if (AsHandle(handle_) == INVALID_HANDLE_VALUE) {
        if (offset >= held_.size()) return 0;
        const std::size_t n = std::min<std::size_t>(size, held_.size() - static_cast<std::size_t>(offset));
        std::memcpy(buffer, held_.data() + offset, n);
        return n;
    }
    // An offset no file reaches reads nothing, as past the end.
    if (offset > static_cast<std::uint64_t>(INT64_MAX) - start_) return 0;
    const std::uint64_t at = start_ + offset;
    OVERLAPPED place{};
    place.Offset = static_cast<DWORD>(at);
    place.OffsetHigh = static_cast<DWORD>(at >> 32);
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    DWORD got = 0;
    if (!::ReadFile(AsHandle(handle_), buffer, wanted, &got, &place)) {
        const DWORD err = ::GetLastError();
        if (err == ERROR_HANDLE_EOF) return 0;
        throw ERomwrightError(SystemErrorText(static_cast<int>(err)));
    }
    return got;
}

std::size_t TInputFile::Read(char* buffer, std::size_t size)
{
    if (AsHandle(handle_) == INVALID_HANDLE_VALUE) {
        const std::size_t n = std::min(size, held_.size() - heldAt_);
        std::memcpy(buffer, held_.data() + heldAt_, n);
        heldAt_ += n;
        return n;
    }
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    DWORD got = 0;
    if (!::ReadFile(AsHandle(handle_), buffer, wanted, &got, nullptr)) {
        const DWORD err = ::GetLastError();
        if (err == ERROR_HANDLE_EOF) return 0;
        throw ERomwrightError(SystemErrorText(static_cast<int>(err)));
    }
    return got;
}

// Windows has no call that maps fresh private pages ahead of their use.
void PrefaultMemory(void*, std::size_t) {}

void WriteStandardOutput(const std::function<void(const TWriteChunk&)>& produce, const std::string& writeText)
{
    // Past the C runtime, whose text mode would make every LF a CR LF; its
    // stream in binary too, and emptied first.
    std::fflush(stdout);
    ::_setmode(::_fileno(stdout), _O_BINARY);
    const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (out == nullptr || out == INVALID_HANDLE_VALUE) throw ERomwrightError(writeText);
    produce([&](std::string_view data) {
        while (!data.empty()) {
            const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(data.size(), 1u << 30));
            DWORD written = 0;
            if (!::WriteFile(out, data.data(), wanted, &written, nullptr) || written == 0)
                throw ERomwrightError(writeText);
            data.remove_prefix(written);
        }
    });
}

namespace {

// All of data to handle, in calls of at most 1 GiB; writeText on a failure.
void WriteAll(HANDLE handle, std::string_view data, const std::string& writeText)
{
    const char* p = data.data();
    std::size_t left = data.size();
    while (left > 0) {
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(left, 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(handle, p, wanted, &written, nullptr) || written == 0) throw ERomwrightError(writeText);
        p += written;
        left -= written;
    }
}

} // namespace

void WriteFileAtomically(const std::string& path, const std::function<void(const TWriteChunk&)>& produce,
                         const std::string& createText, const std::string& writeText, TDurability durability)
{
    const std::wstring target = ResolveOutput(Widen(path));
    RefuseUnwritableTarget(target, createText);
    TTempFile temp(target, createText);
    produce([&](std::string_view data) { WriteAll(temp.Handle(), data, writeText); });
    if (durability == TDurability::Synced && !::FlushFileBuffers(temp.Handle())) throw ERomwrightError(writeText);
    if (!temp.RenameOver(target)) Refuse(createText, ::GetLastError());
}

struct TFileBatch::TFile {
    std::wstring Target;
    std::string CreateText;
    std::unique_ptr<TTempFile> Temp;
};

TFileBatch::TFileBatch() = default;
TFileBatch::~TFileBatch() = default;

std::size_t TFileBatch::Open(const std::string& path, const std::string& createText)
{
    auto file = std::make_unique<TFile>();
    file->Target = ResolveOutput(Widen(path));
    RefuseUnwritableTarget(file->Target, createText);
    file->CreateText = createText;
    files_.push_back(std::move(file));
    return files_.size() - 1;
}

void TFileBatch::Write(std::size_t index, const std::function<void(const TWriteChunk&)>& produce,
                       const std::string& writeText)
{
    TFile& file = *files_.at(index);
    file.Temp = std::make_unique<TTempFile>(file.Target, file.CreateText);
    produce([&](std::string_view data) { WriteAll(file.Temp->Handle(), data, writeText); });
}

void TFileBatch::Commit()
{
    // The console's end waits for the last rename.
    const std::lock_guard<std::recursive_mutex> lock(CommitMutex);
    for (const auto& file : files_)
        if (file->Temp && !file->Temp->RenameOver(file->Target)) Refuse(file->CreateText, ::GetLastError());
}

void CheckReplaceable(const std::string& path, const std::string& createText)
{
    const std::wstring target = ResolveOutput(Widen(path));
    if (TargetAttributes(target) == INVALID_FILE_ATTRIBUTES) return;
    RefuseUnwritableTarget(target, createText);
    const DWORD folder = ProbeFolder(FolderOf(target));
    if (folder != ERROR_SUCCESS) RefuseFolder(target, createText, folder);
}

void OnReplaceRefused(std::function<void()> hook) { ReplaceRefusedHook = std::move(hook); }

} // namespace romwright
