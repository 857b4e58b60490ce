#pragma once
// The small operating-system layer under the core: file tests, input reading,
// atomic output and the texts of system errors. Failures throw ERomwrightError
// with the text the user sees.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "romwright/sink.hpp"

namespace romwright {

// "File access denied", "Too many open files", "The specified file was not
// found", or "I/O error <code>".
std::string SystemErrorText(int code);

// Something exists at path and it is not a directory.
bool FileExists(const std::string& path);

// The size in bytes of the regular file at path (links followed), or -1 when
// there is none.
std::int64_t RegularFileSize(const std::string& path);

// Both paths exist and name the same file (links followed).
bool SameFile(const std::string& a, const std::string& b);

// The path text after the last separator: '/' here; on Windows also a
// backslash or a colon, as build tools pass "build/rom.vhd" or "C:/x/rom.vhd".
inline std::string FinalPathComponent(const std::string& path)
{
#ifdef _WIN32
    const auto sep = path.find_last_of("\\/:");
#else
    const auto sep = path.find_last_of('/');
#endif
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

// Read-only input that refuses anything but a regular file, so a FIFO or a
// device can never block or feed a run forever.
class TInputFile {
public:
    explicit TInputFile(const std::string& path);
    ~TInputFile();
    TInputFile(const TInputFile&) = delete;
    TInputFile& operator=(const TInputFile&) = delete;

    // Reads up to size bytes; 0 at the end of the input.
    std::size_t Read(char* buffer, std::size_t size);

private:
    // A file descriptor or a Windows HANDLE; -1 is closed on both.
    std::intptr_t handle_ = -1;
};

// Replaces path through a temporary file in the same folder, renamed over it
// once complete, so a failure never leaves a partial or damaged file.
//
// The path is first opened for writing as the shell opens a file it
// truncates (without truncating): the system follows symbolic links and
// makes every check it makes there (permissions, protected links in sticky
// folders), and a target that is not a regular file is refused. Only then is
// the text written and renamed over the file the links lead to. A refused
// run throws createText + ". " + the system's reason (e.g. "Cannot create
// file \"x\". Permission denied") and changes nothing. The new file keeps
// the old one's permission bits (owner and group where allowed) but never
// setuid, setgid or sticky; a hard link to the old file is split off.
//
// The temporary file has no name (Linux O_TMPFILE) until just before the
// rename, so a process that dies leaves nothing; where the file system
// lacks that, it is named ".romwright-XXXXXX" and removed on SIGINT, SIGTERM,
// SIGHUP and SIGXFSZ whose action is the default. Paths are used relative to
// the open folder, so a path near PATH_MAX works.
//
// A failed write throws writeText. Durability Synced also waits for the data
// and then the folder's entry to reach the disk, for files that are costly
// to lose; a generated file can be made again and skips that wait.
enum class TDurability { Renamed, Synced };

// produce hands the bytes to the chunk writer it is given.
void WriteFileAtomically(const std::string& path, const std::function<void(const TWriteChunk&)>& produce,
                         const std::string& createText, const std::string& writeText, TDurability durability);
void WriteFileAtomically(const std::string& path, std::string_view data, const std::string& createText,
                         const std::string& writeText, TDurability durability);

// For tests: take the named temporary file even where an unnamed one works.
void UseNamedTemporaryFilesOnly(bool namedOnly);

} // namespace romwright
