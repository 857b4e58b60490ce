#pragma once
// Files as the operating system has them: file tests, input reading, atomic
// output and the texts of system errors. Failures throw ERomwrightError with
// the text the user sees.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "romwright/platform/sink.hpp"

namespace romwright {

// "File access denied", "Too many open files", "The specified file was not
// found", or the system's own text for any other code.
std::string SystemErrorText(int code);

// The refusal of an output whose folder takes no new files although the file
// itself could be written.
std::string FolderNotWritableText(const std::string& folder);

// The line end of text files as the system's own tools write them: LF; CR LF
// on Windows.
std::string_view TextLineEnd();

// Something exists at path and it is not a directory.
bool FileExists(const std::string& path);

// Why the file at path cannot be read, in the system's words as cat gives
// them ("No such file or directory", "Is a directory", "Permission
// denied"), or "Not a regular file" for a device or a FIFO, which could
// block or never end; empty where a regular file opens for reading.
std::string InputPathProblem(const std::string& path);

// Why no file can be written at path for what is there: a folder ("Is a
// directory") or a device ("Not a regular file"); empty where nothing or a
// regular file is, as writing it then tells any other refusal.
std::string OutputPathProblem(const std::string& path);

// The size in bytes of the regular file at path (links followed), or -1 when
// there is none.
std::int64_t RegularFileSize(const std::string& path);

// Both paths exist and name the same file (links followed).
bool SameFile(const std::string& a, const std::string& b);

// path names the file or device this process's standard output is
// (/dev/stdout, or the file it is redirected to), which replacing would
// lose what the shell appended there before.
bool IsStandardOutput(const std::string& path);

// The path text after the last separator: '/' here; on Windows also a
// backslash or a colon, as build tools pass "build/rom.vhd" or "C:/x/rom.vhd".
std::string FinalPathComponent(const std::string& path);

// What path names, links followed. A path that cannot be looked at for any
// reason but its absence is Other.
enum class TPathKind { Missing, Regular, Other };
TPathKind PathKind(const std::string& path);

// The existing file at path opens for writing (read-only attributes and access
// rights both refuse it); the file is left unchanged.
bool CanWriteExistingFile(const std::string& path);

// A file can be saved at path through a new file renamed over it: the file is
// absent (and no symbolic link to nothing) or a regular file that can be
// written, and its folder (of the file a link names) takes new files.
bool CanReplaceFile(const std::string& path);

// A file's bytes, read-only. A big one is mapped rather than read where the
// system allows: filling fresh memory costs several times what scanning it
// does. A mapping stays whole only while nobody truncates the file in place.
class TFileBytes {
public:
    // Null when the file cannot be read.
    static std::unique_ptr<TFileBytes> Load(const std::string& path);
    TFileBytes() = default;
    ~TFileBytes();
    TFileBytes(const TFileBytes&) = delete;
    TFileBytes& operator=(const TFileBytes&) = delete;

    std::string_view View() const { return view_; }

private:
    std::string copy_;
    void* map_ = nullptr;
    std::string_view view_;
};

// Read-only input that refuses anything but a regular file, so a FIFO or a
// device can never block or feed a run forever.
class TInputFile {
public:
    explicit TInputFile(const std::string& path);
    // Standard input, which the user named: a regular file (a redirection)
    // is read from where it stands; anything else (a pipe, a terminal) is
    // read whole first, in binary, so that it too can be read again: into an
    // unnamed temporary file, or into memory where none can be made.
    struct TStandardInput {};
    explicit TInputFile(TStandardInput);
    ~TInputFile();
    TInputFile(const TInputFile&) = delete;
    TInputFile& operator=(const TInputFile&) = delete;

    // Reads up to size bytes; 0 at the end of the input.
    std::size_t Read(char* buffer, std::size_t size);
    // Reads up to size bytes at offset (from where the reading starts),
    // leaving Read's place alone where the system allows (on Windows it
    // moves); 0 at or past the end.
    std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t size);
    // The file's size when it was opened (from where the reading starts).
    std::uint64_t Size() const { return size_; }

private:
    std::uint64_t size_ = 0;
    std::uint64_t start_ = 0; // the file offset the reading started at
    // A file descriptor or a Windows HANDLE; -1 is closed on both.
    std::intptr_t handle_ = -1;
    // Standard input held in memory, and how far read.
    std::string held_;
    std::size_t heldAt_ = 0;
};

// The whole regular file at path in content, in one buffer sized from the
// file so that a big file is never held twice while the buffer grows; false
// when it cannot be opened or read. Built on TInputFile alone, so one body
// serves every system.
bool ReadWholeFile(const std::string& path, std::string& content);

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
// On Windows the named file is marked for deletion from its creation until
// just before its rename by handle, so the system removes it however the
// process ends; Ctrl+C waits for those two calls. A rename refused while
// another program holds the output (another run reading or replacing it) is
// tried again for about a second. A writable file in a folder that takes no
// new files is refused with FolderNotWritableText.
//
// A failed write throws writeText. Durability Synced also waits for the data
// and then the folder's entry to reach the disk, for files that are costly
// to lose; a generated file can be made again and skips that wait.
enum class TDurability { Renamed, Synced };

// produce hands the bytes to the chunk writer it is given.
void WriteFileAtomically(const std::string& path, const std::function<void(const TWriteChunk&)>& produce,
                         const std::string& createText, const std::string& writeText, TDurability durability);

// Several files replaced all or none, each the way WriteFileAtomically
// replaces one: Open opens a target as that write does (and refuses it with
// the same text), Write puts a file's bytes in its temporary file beside it,
// Commit renames them all. Nothing is replaced before Commit: a batch that
// fails or is dropped before it removes its temporary files and leaves
// every target as it was. Commit renames with the signals that end a
// process held (on Windows, with the console's end waiting), so only a
// crash between two renames leaves some files new and some old.
class TFileBatch {
public:
    TFileBatch();
    ~TFileBatch();
    TFileBatch(const TFileBatch&) = delete;
    TFileBatch& operator=(const TFileBatch&) = delete;

    // The file's number in the batch.
    std::size_t Open(const std::string& path, const std::string& createText);
    void Write(std::size_t file, const std::function<void(const TWriteChunk&)>& produce, const std::string& writeText);
    // Every file written replaces its target, in the order opened; a file
    // opened but not written stays as it is.
    void Commit();

private:
    struct TFile;
    std::vector<std::unique_ptr<TFile>> files_;
};

// Throws what replacing the existing file at path would be refused for
// (createText + ". " + the reason, or the folder's text), before any byte
// is compared: the rights, not the content, decide whether a run succeeds.
// Nothing is changed, and nothing is checked when no file is there, as the
// write then makes its own checks.
void CheckReplaceable(const std::string& path, const std::string& createText);

// Writes what produce hands out to standard output, byte for byte (binary
// on Windows too: an LF stays an LF); a failed write throws writeText.
void WriteStandardOutput(const std::function<void(const TWriteChunk&)>& produce, const std::string& writeText);

// Maps the pages wholly inside the size bytes at start ahead of their first
// use, in one call: faulting them in one by one costs several times more.
// The whole LargePageBytes blocks of a range that starts on such a block
// are asked for in large pages where the system has them: a fresh page
// costs about the same to touch whatever its size. Does nothing where the
// system has no such call.
void PrefaultMemory(void* start, std::size_t size);
inline constexpr std::size_t LargePageBytes = std::size_t{2} << 20;

} // namespace romwright
