#include "romwright/platform/files.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>
#include <string>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "romwright/errors.hpp"
#include "romwright/platform/wide_text.hpp"

namespace romwright {

namespace {

// The system's own sentence, cut the way the user sees it after "Cannot
// create file "x". ": no trailing blanks, line breaks or full stops.
std::string ReasonText(DWORD code)
{
    wchar_t* buffer = nullptr;
    const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS |
                                         FORMAT_MESSAGE_ALLOCATE_BUFFER,
                                     nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    if (n == 0 || buffer == nullptr) return SystemErrorText(static_cast<int>(code));
    std::wstring text(buffer, n);
    ::LocalFree(buffer);
    while (!text.empty() && (text.back() <= L' ' || text.back() == L'.')) text.pop_back();
    return Narrow(text);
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

class TTempFile {
public:
    TTempFile(const std::wstring& target, const std::string& createText)
    {
        const std::wstring prefix = FolderPrefix(target);
        for (int attempt = 0;; ++attempt) {
            name_ = TempName(prefix);
            // No sharing: the file is the run's alone until it is renamed.
            const HANDLE handle = ::CreateFileW(name_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                                FILE_ATTRIBUTE_NORMAL, nullptr);
            if (handle != INVALID_HANDLE_VALUE) {
                handle_ = handle;
                return;
            }
            const DWORD err = ::GetLastError();
            if ((err != ERROR_FILE_EXISTS && err != ERROR_ALREADY_EXISTS) || attempt >= 100)
                throw ERomwrightError(createText + ". " + ReasonText(err));
        }
    }
    ~TTempFile()
    {
        if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
        if (!committed_) ::DeleteFileW(name_.c_str());
    }
    TTempFile(const TTempFile&) = delete;
    TTempFile& operator=(const TTempFile&) = delete;

    HANDLE Handle() const { return handle_; }
    const std::wstring& Name() const { return name_; }
    bool Close()
    {
        const HANDLE handle = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        return ::CloseHandle(handle) != 0;
    }
    void Commit() { committed_ = true; }

private:
    std::wstring name_;
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    bool committed_ = false;
};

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
        return "I/O error " + std::to_string(code);
    }
}

bool FileExists(const std::string& path)
{
    if (path.empty()) return false;
    const DWORD attributes = TargetAttributes(Widen(path));
    return attributes != INVALID_FILE_ATTRIBUTES && !IsDirectory(attributes);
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

} // namespace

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
    // Others may read along, but no one may write while the run reads.
    THandle handle(::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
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
    std::size_t used = 0;
    held_.resize(64 * 1024);
    for (;;) {
        if (used == held_.size()) held_.resize(2 * held_.size());
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(held_.size() - used, 1u << 30));
        DWORD got = 0;
        if (!::ReadFile(in, held_.data() + used, wanted, &got, nullptr)) {
            const DWORD err = ::GetLastError();
            // A pipe whose writer is done ends so.
            if (err == ERROR_BROKEN_PIPE || err == ERROR_HANDLE_EOF) break;
            throw ERomwrightError(SystemErrorText(static_cast<int>(err)));
        }
        if (got == 0) break;
        used += got;
    }
    held_.resize(used);
    size_ = used;
}

TInputFile::~TInputFile()
{
    if (AsHandle(handle_) != INVALID_HANDLE_VALUE) ::CloseHandle(AsHandle(handle_));
}

bool TInputFile::Rewind()
{
    heldAt_ = 0;
    if (AsHandle(handle_) == INVALID_HANDLE_VALUE) return true;
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(start_);
    return ::SetFilePointerEx(AsHandle(handle_), at, nullptr, FILE_BEGIN) != 0;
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

void WriteFileAtomically(const std::string& path, const std::function<void(const TWriteChunk&)>& produce,
                         const std::string& createText, const std::string& writeText, TDurability durability)
{
    const std::wstring target = ResolveOutput(Widen(path));
    // A folder or a read-only file is refused up front, as the rename would
    // be on Windows; Wine run as root would replace the read-only file.
    const DWORD attributes = TargetAttributes(target);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)))
        throw ERomwrightError(createText + ". " + ReasonText(ERROR_ACCESS_DENIED));

    TTempFile temp(target, createText);
    produce([&](std::string_view data) {
        const char* p = data.data();
        std::size_t left = data.size();
        while (left > 0) {
            const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(left, 1u << 30));
            DWORD written = 0;
            if (!::WriteFile(temp.Handle(), p, wanted, &written, nullptr) || written == 0)
                throw ERomwrightError(writeText);
            p += written;
            left -= written;
        }
    });
    if (durability == TDurability::Synced && !::FlushFileBuffers(temp.Handle())) throw ERomwrightError(writeText);
    if (!temp.Close()) throw ERomwrightError(writeText);
    if (!::MoveFileExW(temp.Name().c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        throw ERomwrightError(createText + ". " + ReasonText(::GetLastError()));
    temp.Commit();
}

} // namespace romwright
