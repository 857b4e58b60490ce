#include "romwright/platform/files.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "romwright/errors.hpp"
#include "romwright/platform/test_seams.hpp"
#include "fd.hpp"

#include <cstdint>
#include <string_view>

namespace romwright {

using detail::DirectoryOf;
using detail::TFd;

namespace {

std::string ReasonText(int code)
{
    std::string text = std::strerror(code);
    while (!text.empty() && (text.back() == ' ' || text.back() == '.' || text.back() == '\n' ||
                             text.back() == '\r'))
        text.pop_back();
    return text;
}

std::string NameOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool SameInode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The named temporary files of the writes in progress, for the signal
// handler: plain data, as nothing else may be touched there. A batch of
// files has several at once; a file past the last slot has no removal.
constexpr int TempSlots = 64;
volatile std::sig_atomic_t TempArmed[TempSlots] = {};
int TempFolder[TempSlots];
char TempName[TempSlots][32];
constexpr int CleanedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGXFSZ};

extern "C" void RemoveTempAndReraise(int sig)
{
    for (int i = 0; i < TempSlots; ++i)
        if (TempArmed[i]) ::unlinkat(TempFolder[i], TempName[i], 0);
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

std::mutex TempMutex;
std::atomic<bool> NamedOnly{false};
// Guards alive: the handlers go in with the first and out with the last.
int GuardsAlive = 0;
struct sigaction OldActions[std::size(CleanedSignals)] {};
bool Installed[std::size(CleanedSignals)] {};

// While it lives, a signal that would end the process first removes the
// named temporary file. Signals the program ignores or handles itself are
// left to it.
class TTempSignalGuard {
public:
    TTempSignalGuard(int folder, const std::string& name)
    {
        const std::lock_guard<std::mutex> lock(TempMutex);
        for (int i = 0; i < TempSlots && slot_ < 0; ++i)
            if (!TempArmed[i]) slot_ = i;
        if (slot_ >= 0) {
            TempFolder[slot_] = folder;
            std::snprintf(TempName[slot_], sizeof TempName[slot_], "%s", name.c_str());
            TempArmed[slot_] = 1;
        }
        if (GuardsAlive++ > 0) return;
        for (std::size_t i = 0; i < std::size(CleanedSignals); ++i) {
            struct sigaction now {};
            Installed[i] = false;
            if (::sigaction(CleanedSignals[i], nullptr, &OldActions[i]) != 0 ||
                (OldActions[i].sa_flags & SA_SIGINFO) != 0 || OldActions[i].sa_handler != SIG_DFL)
                continue;
            now.sa_handler = RemoveTempAndReraise;
            sigemptyset(&now.sa_mask);
            Installed[i] = ::sigaction(CleanedSignals[i], &now, nullptr) == 0;
        }
    }
    ~TTempSignalGuard()
    {
        const std::lock_guard<std::mutex> lock(TempMutex);
        if (--GuardsAlive == 0)
            for (std::size_t i = 0; i < std::size(CleanedSignals); ++i)
                if (Installed[i]) ::sigaction(CleanedSignals[i], &OldActions[i], nullptr);
        if (slot_ >= 0) TempArmed[slot_] = 0;
    }
    TTempSignalGuard(const TTempSignalGuard&) = delete;
    TTempSignalGuard& operator=(const TTempSignalGuard&) = delete;

private:
    int slot_ = -1;
};

// While it lives, the signals that would end the process wait: an unnamed
// file holds its name only from its link to its rename, a few system calls,
// and a signal then ends the process once the name is gone again.
class TSignalsHeld {
public:
    TSignalsHeld()
    {
        sigset_t held;
        sigemptyset(&held);
        for (const int sig : CleanedSignals) sigaddset(&held, sig);
        active_ = ::pthread_sigmask(SIG_BLOCK, &held, &old_) == 0;
    }
    ~TSignalsHeld()
    {
        if (active_) ::pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    TSignalsHeld(const TSignalsHeld&) = delete;
    TSignalsHeld& operator=(const TSignalsHeld&) = delete;

private:
    sigset_t old_{};
    bool active_ = false;
};

std::string TempNameCandidate()
{
    static const char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[6] {};
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
        static std::atomic<unsigned> counter{0};
        const unsigned long long seed = static_cast<unsigned long long>(::getpid()) * 1000003u + counter++ +
                                        static_cast<unsigned long long>(std::time(nullptr));
        for (std::size_t i = 0; i < sizeof random; ++i) random[i] = static_cast<unsigned char>(seed >> (i * 7));
    }
    std::string name = ".romwright-";
    for (const unsigned char r : random) name += Letters[r % (sizeof Letters - 1)];
    return name;
}

// The output as opened for writing: the kernel followed the links and made
// its permission checks; folder and name are where the file itself lives.
struct TTarget {
    TFd File;             // open for writing, -1 when no file exists yet
    struct stat Stat {};  // of File
    TFd Folder;           // O_PATH descriptor of the file's folder
    std::string FolderPath;
    std::string Name;     // the file's name in Folder
    bool Created = false; // File was made by this run (a link to nothing)
};

// Follows path's symbolic links one by one to the last one's target.
std::string FollowLinks(const std::string& path)
{
    std::string current = path;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        std::string target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
        if (n <= 0) break;
        target.resize(static_cast<std::size_t>(n));
        current = target.front() == '/' ? target : DirectoryOf(current) + "/" + target;
    }
    return current;
}

// Opens folder and name of candidate; true when that entry is the file open
// in target.File.
bool PlaceAt(TTarget& target, const std::string& candidate)
{
    const std::string name = NameOf(candidate);
    if (name.empty()) return false;
    TFd folder(::open(DirectoryOf(candidate).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat st {};
    if (folder.Get() < 0 || ::fstatat(folder.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !SameInode(st, target.Stat))
        return false;
    target.Folder = std::move(folder);
    target.FolderPath = DirectoryOf(candidate);
    target.Name = name;
    return true;
}

[[noreturn]] void Refuse(const std::string& createText, const std::string& reason)
{
    throw ERomwrightError(createText + ". " + reason);
}

// The output opened once; nothing when another writer renamed a new file over
// the path between the open and the look at its folder.
std::optional<TTarget> TryOpenTarget(const std::string& path, const std::string& createText)
{
    // As the shell opens a file it is about to truncate, less the truncation;
    // non-blocking so that a FIFO cannot hang the run.
    constexpr int Flags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    TTarget target;
    target.File = TFd(::open(path.c_str(), Flags));
    if (target.File.Get() < 0) {
        const int err = errno;
        struct stat link {};
        if (err != ENOENT) Refuse(createText, ReasonText(err));
        if (::lstat(path.c_str(), &link) == 0) {
            if (!S_ISLNK(link.st_mode)) return std::nullopt; // made meanwhile
            // A link to a file not made yet: the shell would make it there.
            target.File = TFd(::open(path.c_str(), Flags | O_CREAT, 0666));
            if (target.File.Get() < 0) Refuse(createText, ReasonText(errno));
            target.Created = true;
        } else {
            if (errno != ENOENT) Refuse(createText, ReasonText(errno));
            target.Name = NameOf(path);
            if (target.Name.empty()) Refuse(createText, ReasonText(EISDIR));
            target.FolderPath = DirectoryOf(path);
            target.Folder = TFd(::open(target.FolderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (target.Folder.Get() < 0) Refuse(createText, ReasonText(errno));
            return target;
        }
    }
    if (::fstat(target.File.Get(), &target.Stat) != 0) Refuse(createText, ReasonText(errno));
    if (!S_ISREG(target.Stat.st_mode)) Refuse(createText, "Not a regular file");
    if (PlaceAt(target, FollowLinks(path))) return target;
    const std::string self = "/proc/self/fd/" + std::to_string(target.File.Get());
    std::string resolved(PATH_MAX, '\0');
    const ssize_t n = ::readlink(self.c_str(), resolved.data(), resolved.size());
    if (n > 0) {
        resolved.resize(static_cast<std::size_t>(n));
        if (PlaceAt(target, resolved)) return target;
    }
    // The path changed under the run: the file made here goes, nothing else.
    struct stat now {};
    const std::string made = FollowLinks(path);
    if (target.Created && ::lstat(made.c_str(), &now) == 0 && SameInode(now, target.Stat)) ::unlink(made.c_str());
    return std::nullopt;
}

TTarget OpenTarget(const std::string& path, const std::string& createText)
{
    // Writers of one output replace whole files, so whichever file the path
    // names once it stands still is as good as the first: look again.
    for (int attempt = 0; attempt < 1000; ++attempt)
        if (auto target = TryOpenTarget(path, createText)) return std::move(*target);
    Refuse(createText, ReasonText(EAGAIN));
}

// A file that may be written in a folder that may not: the shell's "> file"
// would succeed, so the reason names the folder.
[[noreturn]] void RefuseTemp(const TTarget& target, const std::string& createText, int err)
{
    if ((err == EACCES || err == EPERM) && target.File.Get() >= 0)
        throw ERomwrightError(FolderNotWritableText(target.FolderPath));
    Refuse(createText, ReasonText(err));
}

// The file the text is written to before it takes the output's place:
// unnamed where the file system can (nothing is left if the process dies),
// else named and removed on the signals that end a process.
class TTempFile {
public:
    TTempFile(const TTarget& target, mode_t mode, const std::string& createText) : folder_(target.Folder.Get())
    {
        if (!NamedOnly) {
            fd_ = TFd(::openat(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
            if (fd_.Get() >= 0) return;
            if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) RefuseTemp(target, createText, errno);
        }
        for (int attempt = 0; attempt < 100; ++attempt) {
            name_ = TempNameCandidate();
            fd_ = TFd(::openat(folder_, name_.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600));
            if (fd_.Get() >= 0) {
                guard_ = std::make_unique<TTempSignalGuard>(folder_, name_);
                return;
            }
            if (errno != EEXIST) break;
        }
        RefuseTemp(target, createText, errno);
    }
    ~TTempFile()
    {
        fd_.Close();
        if (!name_.empty() && !committed_) ::unlinkat(folder_, name_.c_str(), 0);
    }
    TTempFile(const TTempFile&) = delete;
    TTempFile& operator=(const TTempFile&) = delete;

    int Fd() const { return fd_.Get(); }
    bool Close() { return fd_.Close(); }

    // Gives an unnamed file its name, just before the rename. Linked by its
    // descriptor where the kernel allows that (a first look into /proc costs
    // a run a tenth of its writing), else through /proc.
    bool Link(int linkedFd)
    {
        if (!name_.empty()) return true;
        const std::string self = "/proc/self/fd/" + std::to_string(linkedFd);
        held_.emplace();
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string name = TempNameCandidate();
            const bool linked =
                ::linkat(linkedFd, "", folder_, name.c_str(), AT_EMPTY_PATH) == 0 ||
                ((errno == EPERM || errno == ENOENT || errno == EINVAL) &&
                 ::linkat(AT_FDCWD, self.c_str(), folder_, name.c_str(), AT_SYMLINK_FOLLOW) == 0);
            if (linked) {
                name_ = name;
                return true;
            }
            if (errno != EEXIST) break;
        }
        const int err = errno;
        held_.reset();
        errno = err;
        return false;
    }
    bool RenameOver(const std::string& target)
    {
        if (::renameat(folder_, name_.c_str(), folder_, target.c_str()) != 0) return false;
        committed_ = true;
        guard_.reset();
        held_.reset();
        return true;
    }

private:
    int folder_;
    TFd fd_;
    std::string name_;
    bool committed_ = false;
    std::unique_ptr<TTempSignalGuard> guard_;
    std::optional<TSignalsHeld> held_; // released after the destructor's unlink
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
        // The system's own words say more than a number.
        return std::strerror(code);
    }
}

bool FileExists(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::string InputPathProblem(const std::string& path)
{
    // Looked at before it is opened: opening a device can start it.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return ReasonText(errno);
    if (S_ISDIR(st.st_mode)) return ReasonText(EISDIR);
    if (!S_ISREG(st.st_mode)) return "Not a regular file";
    const TFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    return file.Get() < 0 ? ReasonText(errno) : std::string();
}

std::string OutputPathProblem(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return {};
    return S_ISDIR(st.st_mode) ? ReasonText(EISDIR) : "Not a regular file";
}

std::int64_t RegularFileSize(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? st.st_size : -1;
}

std::string_view TextLineEnd() { return "\n"; }

bool SameFile(const std::string& a, const std::string& b)
{
    struct stat sa {}, sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

bool IsStandardOutput(const std::string& path)
{
    // Its names, whether it is open or not: a closed one's number may name
    // a file opened since, the input even.
    if (path == "/dev/stdout" || path == "/dev/fd/1" || path == "/proc/self/fd/1") return true;
    struct stat sp {}, so {};
    return ::stat(path.c_str(), &sp) == 0 && ::fstat(STDOUT_FILENO, &so) == 0 && sp.st_dev == so.st_dev &&
           sp.st_ino == so.st_ino;
}

std::string FinalPathComponent(const std::string& path)
{
    const auto sep = path.find_last_of('/');
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

TInputFile::TInputFile(const std::string& path)
{
    // Non-blocking so that opening a FIFO without a writer cannot hang.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) throw ERomwrightError(SystemErrorText(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        throw ERomwrightError(SystemErrorText(err));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        throw ERomwrightError("The file \"" + path + "\" is not a regular file");
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
#ifdef POSIX_FADV_SEQUENTIAL
    // Wider read-ahead pays only where there is much to read ahead.
    if (st.st_size > (1 << 20)) ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    handle_ = fd;
    size_ = static_cast<std::uint64_t>(st.st_size);
}

namespace {

// A file with no name in the folder for temporary files, read and written
// through the descriptor, gone with it; -1 where none can be made.
int UnnamedTemporaryFile()
{
    const char* dir = std::getenv("TMPDIR");
    if (dir == nullptr || *dir == '\0') dir = "/tmp";
#ifdef O_TMPFILE
    const int fd = ::open(dir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
#endif
    std::string path = std::string(dir) + "/.romwright-input-XXXXXX";
    const int named = ::mkostemp(path.data(), O_CLOEXEC);
    if (named >= 0) ::unlink(path.c_str());
    return named;
}

bool WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

TInputFile::TInputFile(TStandardInput)
{
    struct stat st {};
    if (::fstat(STDIN_FILENO, &st) != 0) throw ERomwrightError(SystemErrorText(errno));
    if (S_ISREG(st.st_mode)) {
        // A descriptor of its own on the same open file: closing it leaves
        // standard input open, and it reads on from where that stands.
        const int fd = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
        if (fd < 0) throw ERomwrightError(SystemErrorText(errno));
        handle_ = fd;
        const off_t at = ::lseek(fd, 0, SEEK_CUR);
        start_ = at > 0 ? static_cast<std::uint64_t>(at) : 0;
        const auto size = static_cast<std::uint64_t>(st.st_size);
        size_ = size > start_ ? size - start_ : 0;
        return;
    }
    // Anything else is read whole first, so that it can be read again: into
    // an unnamed temporary file, which costs page cache and not the run's
    // memory, or where none can be made, into memory.
    TFd owned(UnnamedTemporaryFile());
    const int spool = owned.Get();
    std::size_t used = 0;
    held_.resize(64 * 1024);
    for (;;) {
        if (spool < 0 && used == held_.size()) held_.resize(2 * held_.size());
        char* const into = spool < 0 ? held_.data() + used : held_.data();
        const std::size_t room = spool < 0 ? held_.size() - used : held_.size();
        const ssize_t n = ::read(STDIN_FILENO, into, room);
        if (n > 0) {
            used += static_cast<std::size_t>(n);
            if (spool >= 0 && !WriteAll(spool, into, static_cast<std::size_t>(n)))
                throw ERomwrightError(SystemErrorText(errno));
        } else if (n == 0) {
            break;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // A descriptor its writer left non-blocking: wait for data.
            pollfd wait{STDIN_FILENO, POLLIN, 0};
            ::poll(&wait, 1, -1);
        } else if (errno != EINTR) {
            throw ERomwrightError(SystemErrorText(errno));
        }
    }
    size_ = used;
    if (spool < 0) {
        held_.resize(used);
        return;
    }
    held_.clear();
    held_.shrink_to_fit();
    if (::lseek(spool, 0, SEEK_SET) < 0) throw ERomwrightError(SystemErrorText(errno));
    handle_ = owned.Release();
}

TInputFile::~TInputFile()
{
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

std::size_t TInputFile::ReadAt(std::uint64_t offset, char* buffer, std::size_t size)
{
    if (handle_ < 0) {
        if (offset >= held_.size()) return 0;
        const std::size_t n = std::min<std::size_t>(size, held_.size() - static_cast<std::size_t>(offset));
        std::memcpy(buffer, held_.data() + offset, n);
        return n;
    }
    // An offset no file reaches reads nothing, as past the end.
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) - start_) return 0;
    for (;;) {
        const ssize_t n = ::pread(static_cast<int>(handle_), buffer, size, static_cast<off_t>(start_ + offset));
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) throw ERomwrightError(SystemErrorText(errno));
    }
}

std::size_t TInputFile::Read(char* buffer, std::size_t size)
{
    if (handle_ < 0) {
        const std::size_t n = std::min(size, held_.size() - heldAt_);
        std::memcpy(buffer, held_.data() + heldAt_, n);
        heldAt_ += n;
        return n;
    }
    for (;;) {
        const ssize_t n = ::read(static_cast<int>(handle_), buffer, size);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) throw ERomwrightError(SystemErrorText(errno));
    }
}

void PrefaultMemory([[maybe_unused]] void* start, [[maybe_unused]] std::size_t size)
{
#ifdef MADV_POPULATE_WRITE
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto first = (reinterpret_cast<std::uintptr_t>(start) + page - 1) / page * page;
    const auto end = (reinterpret_cast<std::uintptr_t>(start) + size) / page * page;
    // Kernels before 5.14 refuse it, and the pages then come one fault each.
    if (end <= first) return;
#ifdef MADV_HUGEPAGE
    const auto largeEnd = end / LargePageBytes * LargePageBytes;
    if (first % LargePageBytes == 0 && largeEnd > first)
        ::madvise(reinterpret_cast<void*>(first), largeEnd - first, MADV_HUGEPAGE);
#endif
    ::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#endif
}

void UseNamedTemporaryFilesOnly(bool namedOnly) { NamedOnly = namedOnly; }

// A file held open is replaced at once here: nothing to hook.
void OnReplaceRefused(std::function<void()>) {}

void WriteStandardOutput(const std::function<void(const TWriteChunk&)>& produce, const std::string& writeText)
{
    std::fflush(stdout);
    produce([&](std::string_view data) {
        while (!data.empty()) {
            const ssize_t n = ::write(STDOUT_FILENO, data.data(), data.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                pollfd wait{STDOUT_FILENO, POLLOUT, 0};
                ::poll(&wait, 1, -1);
                continue;
            }
            if (n <= 0) throw ERomwrightError(writeText);
            data.remove_prefix(static_cast<std::size_t>(n));
        }
    });
}

namespace {

// A link to nothing that a failed write made into an empty file: gone again.
void RemoveIfCreated(const TTarget& target)
{
    struct stat st {};
    if (target.Created &&
        ::fstatat(target.Folder.Get(), target.Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        SameInode(st, target.Stat))
        ::unlinkat(target.Folder.Get(), target.Name.c_str(), 0);
}

// The permission bits of the file replaced, or a plain create's; never
// setuid, setgid or sticky.
mode_t ReplacementMode(const TTarget& target)
{
    if (target.File.Get() >= 0) return target.Stat.st_mode & 0777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// The new file takes mode, and the replaced file's owner and group where
// allowed, as truncating would keep them.
void TakeOwnerAndMode(int fd, const TTarget& target, mode_t mode)
{
    if (target.File.Get() >= 0) {
        [[maybe_unused]] const int owned = ::fchown(fd, target.Stat.st_uid, target.Stat.st_gid);
    }
    ::fchmod(fd, mode);
}

} // namespace

void WriteFileAtomically(const std::string& path, const std::function<void(const TWriteChunk&)>& produce,
                         const std::string& createText, const std::string& writeText, TDurability durability)
{
    TTarget target = OpenTarget(path, createText);
    struct TCreatedGuard {
        TTarget& Target;
        bool Keep = false;
        ~TCreatedGuard()
        {
            if (!Keep) RemoveIfCreated(Target);
        }
    } created{target};

    const mode_t mode = ReplacementMode(target);
    TTempFile temp(target, mode, createText);
    TakeOwnerAndMode(temp.Fd(), target, mode);

    produce([&](std::string_view data) {
        if (!WriteAll(temp.Fd(), data.data(), data.size())) throw ERomwrightError(writeText);
    });
    if (durability == TDurability::Synced && ::fsync(temp.Fd()) != 0) throw ERomwrightError(writeText);
    if (!temp.Link(temp.Fd())) Refuse(createText, ReasonText(errno));
    if (!temp.Close()) throw ERomwrightError(writeText);
    if (!temp.RenameOver(target.Name)) Refuse(createText, ReasonText(errno));
    created.Keep = true;
    if (durability == TDurability::Synced) {
        // The rename itself reaches the disk only with its folder.
        TFd folder(::openat(target.Folder.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folder.Get() >= 0 && ::fsync(folder.Get()) != 0 && errno == EIO) throw ERomwrightError(writeText);
    }
}

struct TFileBatch::TFile {
    TTarget Target;
    std::string CreateText;
    std::string WriteText;
    std::unique_ptr<TTempFile> Temp;
    bool Replaced = false;
    ~TFile()
    {
        if (!Replaced) RemoveIfCreated(Target);
    }
};

TFileBatch::TFileBatch() = default;
TFileBatch::~TFileBatch()
{
    // The last opened goes first, as single writes would undo them.
    while (!files_.empty()) files_.pop_back();
}

std::size_t TFileBatch::Open(const std::string& path, const std::string& createText)
{
    auto file = std::make_unique<TFile>();
    file->Target = OpenTarget(path, createText);
    file->CreateText = createText;
    files_.push_back(std::move(file));
    return files_.size() - 1;
}

void TFileBatch::Write(std::size_t index, const std::function<void(const TWriteChunk&)>& produce,
                       const std::string& writeText)
{
    TFile& file = *files_.at(index);
    const TTarget& target = file.Target;
    const mode_t mode = ReplacementMode(target);
    file.Temp = std::make_unique<TTempFile>(target, mode, file.CreateText);
    TakeOwnerAndMode(file.Temp->Fd(), target, mode);
    produce([&](std::string_view data) {
        if (!WriteAll(file.Temp->Fd(), data.data(), data.size())) throw ERomwrightError(writeText);
    });
    file.WriteText = writeText;
}

void TFileBatch::Commit()
{
    // Every file named and closed before the first rename, so that what
    // can fail fails while nothing is replaced; the signals wait from the
    // first name to the last rename.
    const TSignalsHeld held;
    for (const auto& file : files_) {
        if (!file->Temp) continue;
        if (!file->Temp->Link(file->Temp->Fd())) Refuse(file->CreateText, ReasonText(errno));
        if (!file->Temp->Close()) throw ERomwrightError(file->WriteText);
    }
    for (const auto& file : files_) {
        if (!file->Temp) continue;
        if (!file->Temp->RenameOver(file->Target.Name)) Refuse(file->CreateText, ReasonText(errno));
        file->Replaced = true;
    }
}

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
