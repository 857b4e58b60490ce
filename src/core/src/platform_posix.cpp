/*
 * Looks up and reads input files and replaces output files through POSIX calls, turning failures
 * into ERomwrightError. Output goes to a temporary file beside the target, which is renamed over
 * it only after the writes, the optional sync and the close have succeeded. An exception before
 * that leaves the old file in place, and the temporary file's destructor removes what was written.
 */
#include "romwright/platform.hpp"

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "romwright/errors.hpp"

namespace romwright {

namespace {

// Trailing blanks, full stops and line ends go, so that the reason can end a message in the same
// way whatever the C library's wording.
std::string ReasonText(int code)
{
    std::string text = std::strerror(code);
    while (!text.empty() && (text.back() == ' ' || text.back() == '.' || text.back() == '\n' ||
                             text.back() == '\r'))
        text.pop_back();
    return text;
}

// "out/a.bin" gives "out" and "a.bin" gives "."; "/a.bin" needs its own case, since cutting at the
// slash would leave an empty path.
std::string DirectoryOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Writes through a symbolic link to the file it names, as truncating would,
// also when that file does not exist yet.
std::string ResolveOutput(const std::string& path)
{
    std::string current = path;
    // The bound ends a cycle of links, which would otherwise loop for ever.
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st {};
        // lstat looks at the link itself. It fails for a name that does not exist yet, and that
        // name is then the answer, which is how a dangling link yields its target.
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        std::string target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
        if (n <= 0) return current;
        // readlink adds no terminator; its count is the only mark of the text's end.
        target.resize(static_cast<std::size_t>(n));
        // A relative target counts from the link's own folder: "out/rom.bin" pointing to
        // "../a.bin" becomes "out/../a.bin".
        current = target.front() == '/' ? target : DirectoryOf(current) + "/" + target;
    }
    return current;
}

// Owns the descriptor and the file's name until Commit. The file is made in the target's folder
// because rename cannot move it across file systems.
class TTempFile {
public:
    TTempFile(const std::string& target, const std::string& createText)
        : name_(DirectoryOf(target) + "/.romwright-XXXXXX")
    {
        // mkstemp overwrites the six X's in place, so name_ then holds the real name that the
        // rename and unlink use.
        fd_ = ::mkstemp(name_.data());
        if (fd_ < 0) throw ERomwrightError(createText + ". " + ReasonText(errno));
    }
    ~TTempFile()
    {
        if (fd_ >= 0) ::close(fd_);
        if (!committed_) ::unlink(name_.c_str());
    }
    TTempFile(const TTempFile&) = delete;
    TTempFile& operator=(const TTempFile&) = delete;

    int Fd() const { return fd_; }
    const std::string& Name() const { return name_; }
    bool Close()
    {
        const int fd = fd_;
        // Cleared before closing, so that the destructor cannot close the number a second time.
        // The result matters: some file systems report a failed write only here.
        fd_ = -1;
        return ::close(fd) == 0;
    }
    void Commit() { committed_ = true; }

private:
    std::string name_;
    int fd_ = -1;
    bool committed_ = false;
};

} // namespace

std::string SystemErrorText(int code)
{
    switch (code) {
    case EACCES:
    case EPERM:
        return "File access denied";
    case EMFILE:
    case ENFILE:
        return "Too many open files";
    case ENOENT:
        return "The specified file was not found";
    default:
        return "I/O error " + std::to_string(code);
    }
}

bool FileExists(const std::string& path)
{
    struct stat st {};
    // stat follows links, so a dangling link does not exist here, while a device or FIFO does.
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::int64_t RegularFileSize(const std::string& path)
{
    struct stat st {};
    // -1 marks anything but a regular file, so 0 still means an empty one.
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? st.st_size : -1;
}

// Device and inode together identify a file, so links and different spellings of a path compare
// equal. False when either path cannot be looked up.
bool SameFile(const std::string& a, const std::string& b)
{
    struct stat sa {}, sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

TInputFile::TInputFile(const std::string& path)
{
    // Non-blocking so that opening a FIFO without a writer cannot hang.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) throw ERomwrightError(SystemErrorText(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // Kept because close may change errno.
        const int err = errno;
        ::close(fd);
        throw ERomwrightError(SystemErrorText(err));
    }
    // Checked on the open descriptor, so it is the very file that Read will use. The destructor
    // does not run when a constructor throws, hence the close before each throw.
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        throw ERomwrightError("The file \"" + path + "\" is not a regular file");
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
#ifdef POSIX_FADV_SEQUENTIAL
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    handle_ = fd;
}

TInputFile::~TInputFile()
{
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

// May return fewer bytes than asked for; 0 means the end of the file when size is not 0. A read
// interrupted by a signal is tried again.
std::size_t TInputFile::Read(char* buffer, std::size_t size)
{
    for (;;) {
        const ssize_t n = ::read(static_cast<int>(handle_), buffer, size);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) throw ERomwrightError(SystemErrorText(errno));
    }
}

void WriteFileAtomically(const std::string& path, const std::function<void(const TWriteChunk&)>& produce,
                         const std::string& createText, const std::string& writeText, TDurability durability)
{
    const std::string target = ResolveOutput(path);
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode))
        throw ERomwrightError(createText + ". " + ReasonText(EISDIR));

    TTempFile temp(target, createText);
    // mkstemp makes the file private; give it the mode a plain create would.
    mode_t mode = 0666;
    if (exists) {
        // Keeps the permission bits of the file being replaced and drops its type bits.
        mode = existing.st_mode & 07777;
    } else {
        // The mask can be read only by setting it, so it is put straight back. A mask of 022 turns
        // 0666 into 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode &= ~mask;
    }
    ::fchmod(temp.Fd(), mode);

    produce([&](std::string_view data) {
        const char* p = data.data();
        std::size_t left = data.size();
        while (left > 0) {
            // write may take only part of the data, so the loop goes on from where it stopped.
            const ssize_t n = ::write(temp.Fd(), p, left);
            if (n < 0) {
                if (errno == EINTR) continue;
                throw ERomwrightError(writeText);
            }
            p += n;
            left -= static_cast<std::size_t>(n);
        }
    });
    // Must come before the rename, so that the target's name does not pass to data still waiting
    // to reach the disk.
    if (durability == TDurability::Synced && ::fsync(temp.Fd()) != 0) throw ERomwrightError(writeText);
    if (!temp.Close()) throw ERomwrightError(writeText);
    if (::rename(temp.Name().c_str(), target.c_str()) != 0)
        throw ERomwrightError(createText + ". " + ReasonText(errno));
    // Only after the rename has succeeded: until then the destructor must still remove the
    // temporary file.
    temp.Commit();
}

void WriteFileAtomically(const std::string& path, std::string_view data, const std::string& createText,
                         const std::string& writeText, TDurability durability)
{
    WriteFileAtomically(path, [&](const TWriteChunk& write) { write(data); }, createText, writeText, durability);
}

} // namespace romwright
