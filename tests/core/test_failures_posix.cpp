// Failures that need POSIX means: a file size limit, permissions and user
// ids, signals, FIFOs and devices, sparse files.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/sysmacros.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "romwright/conversion.hpp"
#include "romwright/errors.hpp"
#include "romwright/platform/files.hpp"
#include "romwright/platform/test_seams.hpp"
#include "run_seams.hpp"
#include "failures_test.hpp"
#include "in_child.hpp"
#include "temp_dir.hpp"

using namespace romwright;
using test::FileCount;
using test::InChild;
using test::ReadFile;
using test::WriteFile;

namespace {

bool DropToNobody() { return ::setgid(65534) == 0 && ::setuid(65534) == 0; }

} // namespace

namespace romwright::test {

TInputChange SystemInputChange(std::optional<std::ofstream>&)
{
    return {"becomes unreadable", [](const std::string& p) { ::chmod(p.c_str(), 0); }, "File access denied"};
}

void OpenToAnyone(const std::filesystem::path& folder) { ::chmod(folder.c_str(), 0777); }

bool HandToNobody(const std::string& file)
{
    ::chmod(file.c_str(), 0666);
    return ::geteuid() != 0 || ::chown(file.c_str(), 65534, 65534) == 0;
}

bool DropRootToNobody() { return ::geteuid() != 0 || DropToNobody(); }

} // namespace romwright::test

namespace {

// A full 32 KiB image as HEX: about a megabyte of VHDL.
std::string FullImage()
{
    static const char* Digits = "0123456789ABCDEF";
    std::string hex;
    for (int addr = 0; addr < 32768; addr += 16) {
        hex += ":10";
        for (int shift : {12, 8, 4, 0}) hex += Digits[(addr >> shift) & 15];
        hex += "00";
        for (int i = 0; i < 16; ++i) {
            const int value = (addr + i) * 7 & 255;
            hex += Digits[value >> 4];
            hex += Digits[value & 15];
        }
        hex += "00\r\n";
    }
    return hex + ":00000001FF\r\n";
}

// Runs fn in a child and gives back the signal that ended it, 0 when it
// returned.
template <typename F>
int SignalEndingChild(F fn)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        fn();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

std::string FileKind(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return "missing";
    if (S_ISLNK(st.st_mode)) return "link";
    if (S_ISFIFO(st.st_mode)) return "fifo";
    if (S_ISCHR(st.st_mode)) return "device";
    return S_ISREG(st.st_mode) ? "file " + ReadFile(path).substr(0, 16) : "other";
}

} // namespace

TEST(Failures, DiskFullWhileWriting)
{
    test::TTempDir dir;
    WriteFile(dir / "in.hex", FullImage());
    WriteFile(dir / "rom.vhd", "previous output");
    const std::string text = InChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{64 * 1024, 64 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const TRunResult result = RunConversion(dir / "in.hex", dir / "rom.vhd", 8);
        return result.Outcome == TRunOutcome::Error ? result.Text : "outcome " + result.Text;
    });
    EXPECT_EQ(text, "Stream write error");
    EXPECT_EQ(ReadFile(dir / "rom.vhd"), "previous output");
    EXPECT_EQ(FileCount(dir.Path()), 2u); // no temporary file left behind
}

// Messages in the system's own words where no text of ours fits, and the
// empty output path named as what it is.
TEST(Failures, MessagesSayWhatIsWrong)
{
    test::TTempDir dir;
    WriteFile(dir / "in.hex", ":0100000041BE\n");
    // A file the system cannot read: its error's own text, not its number.
    EXPECT_EQ(RunConversion("/proc/self/mem", dir / "rom.vhd", 0).Text, "Input/output error");
    TConversionOptions named;
    named.EntityName = "rom";
    EXPECT_EQ(RunConversion(dir / "in.hex", "", named).Text, "No output file was named. Choose an output file name.");
    EXPECT_EQ(SystemErrorText(EISDIR), "Is a directory");
    EXPECT_EQ(SystemErrorText(EACCES), "File access denied");
}

// The output is opened for writing as the shell would open it, so the
// system's checks apply before anything is replaced; a refused run changes
// nothing at all.
TEST(Failures, OutputIsRefusedWhereTheShellWouldBeRefused)
{
    const bool root = ::geteuid() == 0;
    test::TTempDir dir;
    ::chmod(dir.Path().c_str(), 0755);
    WriteFile(dir / "in.hex", ":0100000041BE\n");
    ::chmod((dir / "in.hex").c_str(), 0644);
    const std::string work = dir / "work";
    const std::string secret = dir / "secret";
    WriteFile(secret, "secret");

    struct TRow {
        const char* Name;
        bool NeedsRoot;
        bool AsNobody;
        std::function<void(const std::string&)> Plant;
        std::string Reason;
        const char* Watched;    // the file the attack aims at, relative to work
        bool WholeText = false; // Reason is the whole message
    };
    const TRow rows[] = {
        {"own read-only file", false, true,
         [](const std::string& out) {
             WriteFile(out, "old");
             ::chmod(out.c_str(), 0444);
             if (::geteuid() == 0 && ::chown(out.c_str(), 65534, 65534) != 0) ADD_FAILURE() << "chown";
         },
         "Permission denied", "rom.vhd"},
        {"root's file in a folder anyone may write", true, true,
         [](const std::string& out) {
             WriteFile(out, "old");
             ::chmod(out.c_str(), 0644);
         },
         "Permission denied", "rom.vhd"},
        // The shell's "> rom.vhd" succeeds here: the reason names the folder.
        {"writable file in a folder that may not be written", false, true,
         [&](const std::string& out) {
             WriteFile(out, "old");
             ::chmod(out.c_str(), 0666);
             if (::geteuid() == 0 && ::chown(out.c_str(), 65534, 65534) != 0) ADD_FAILURE() << "chown";
             ::chmod(work.c_str(), 0555);
         },
         "Cannot write to folder \"" + work +
             "\": the output file is replaced through its folder, which must be writable.",
         "rom.vhd", true},
        {"FIFO", false, false, [](const std::string& out) { ::mkfifo(out.c_str(), 0666); }, "No such device or address",
         "rom.vhd"},
        {"link to a FIFO", false, false,
         [&](const std::string& out) {
             ::mkfifo((work + "/fifo").c_str(), 0666);
             std::filesystem::create_symlink("fifo", out);
         },
         "No such device or address", "fifo"},
        {"link to a character device", true, false,
         [&](const std::string& out) {
             if (::mknod((work + "/null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0) ADD_FAILURE() << "mknod";
             std::filesystem::create_symlink("null", out);
         },
         "Not a regular file", "null"},
        {"link loop", false, false,
         [&](const std::string& out) {
             std::filesystem::create_symlink("loop", out);
             std::filesystem::create_symlink("rom.vhd", work + "/loop");
         },
         "Too many levels of symbolic links", "loop"},
    };
    for (const auto& row : rows) {
        if (row.NeedsRoot && !root) {
            std::cout << "[ SKIPPED  ] " << row.Name << ": needs root to plant\n";
            continue;
        }
        ::chmod(work.c_str(), 0777);
        std::filesystem::remove_all(work);
        std::filesystem::create_directory(work);
        ::chmod(work.c_str(), 0777);
        if (root && row.AsNobody && std::string(row.Name) == "own read-only file" &&
            ::chown(work.c_str(), 65534, 65534) != 0)
            ADD_FAILURE() << "chown";
        const std::string out = work + "/rom.vhd";
        row.Plant(out);
        const std::string before = FileKind(work + "/" + row.Watched);
        const std::string text = InChild([&] {
            if (row.AsNobody && root && !DropToNobody()) return std::string("setuid failed");
            return RunConversion(dir / "in.hex", out, 0).Text;
        });
        EXPECT_EQ(text, row.WholeText ? row.Reason : "Cannot create file \"" + out + "\". " + row.Reason) << row.Name;
        EXPECT_EQ(FileKind(work + "/" + row.Watched), before) << row.Name;
        EXPECT_EQ(FileCount(work), std::string(row.Name).starts_with("link") ? 2u : 1u) << row.Name;
    }
}

// As root, a link that another user planted in a sticky folder such as /tmp
// must not lead the run to a file of root's: the system's protected links
// refuse it.
TEST(Failures, PlantedLinkInAStickyFolder)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to plant a link as another user";
    if (ReadFile("/proc/sys/fs/protected_symlinks").substr(0, 1) != "1")
        GTEST_SKIP() << "fs.protected_symlinks is off here, so the system itself would follow the link";
    test::TTempDir dir;
    WriteFile(dir / "in.hex", ":0100000041BE\n");
    WriteFile(dir / "secret", "secret");
    const std::string sticky = dir / "sticky";
    std::filesystem::create_directory(sticky);
    ::chmod(sticky.c_str(), 01777);
    const std::string out = sticky + "/rom.vhd";
    std::filesystem::create_symlink(dir / "secret", out);
    ASSERT_EQ(::lchown(out.c_str(), 65534, 65534), 0);
    EXPECT_EQ(RunConversion(dir / "in.hex", out, 0).Text,
              "Cannot create file \"" + out + "\". Permission denied");
    EXPECT_EQ(ReadFile(dir / "secret"), "secret");
    EXPECT_EQ(FileCount(sticky), 1u);
}

// The new file is a file of its own: no setuid or setgid bits, and a hard
// link to the old one keeps the old text.
TEST(Failures, ReplacedFileNeverKeepsSetuidOrSetgid)
{
    test::TTempDir dir;
    WriteFile(dir / "in.hex", ":0100000041BE\n");
    WriteFile(dir / "rom.vhd", "old");
    std::filesystem::create_hard_link(dir / "rom.vhd", dir / "hard.vhd");
    ASSERT_EQ(::chmod((dir / "rom.vhd").c_str(), 06755), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown((dir / "rom.vhd").c_str(), 65534, 65534), 0);
    }
    ASSERT_EQ(RunConversion(dir / "in.hex", dir / "rom.vhd", 0).Outcome, TRunOutcome::Written);
    struct stat st {};
    ASSERT_EQ(::stat((dir / "rom.vhd").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    EXPECT_EQ(ReadFile(dir / "hard.vhd"), "old");
    if (root) {
        EXPECT_EQ(st.st_uid, 65534u); // the owner stays, as truncating keeps it
    }
}

// A run that dies while writing leaves the previous output and nothing else:
// the unnamed temporary file goes with the process, a named one (where the
// file system has no unnamed ones) is removed on the signals that can be
// caught.
TEST(Failures, InterruptedWriteLeavesNothingBehind)
{
    struct TRow {
        int Signal;
        bool Named;
    };
    const TRow rows[] = {{SIGKILL, false}, {SIGTERM, false}, {SIGXFSZ, false}, {SIGTERM, true},
                         {SIGINT, true},   {SIGHUP, true},   {SIGXFSZ, true}};
    for (const auto& row : rows) {
        test::TTempDir dir;
        const std::string out = dir / "rom.vhd";
        WriteFile(out, "previous output");
        const int ended = SignalEndingChild([&] {
            UseNamedTemporaryFilesOnly(row.Named);
            const rlimit noCore{0, 0};
            ::setrlimit(RLIMIT_CORE, &noCore);
            if (row.Signal == SIGXFSZ) {
                const rlimit limit{64 * 1024, 64 * 1024};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            const std::string block(16 * 1024, 'x');
            WriteFileAtomically(
                out,
                [&](const TWriteChunk& write) {
                    for (int i = 0; i < 64; ++i) {
                        write(block);
                        if (i == 2 && row.Signal != SIGXFSZ) ::raise(row.Signal);
                    }
                },
                "Cannot create file", "Stream write error", TDurability::Renamed);
        });
        EXPECT_EQ(ended, row.Signal) << strsignal(row.Signal) << (row.Named ? " named" : " unnamed");
        EXPECT_EQ(ReadFile(out), "previous output");
        EXPECT_EQ(FileCount(dir.Path()), 1u) << strsignal(row.Signal) << (row.Named ? " named" : " unnamed");
    }
}

// A batch stopped while it writes its second of three files, by a signal
// or a full disk, leaves all three as they were and no temporary file: the
// first one's named file goes too.
TEST(Failures, BatchStoppedMidWayLeavesEveryFileAsItWas)
{
    struct TRow {
        int Signal; // 0: a full disk, the write fails
        bool Named;
    };
    const TRow rows[] = {{SIGKILL, false}, {SIGTERM, false}, {SIGTERM, true}, {SIGINT, true}, {0, false}, {0, true}};
    for (const auto& row : rows) {
        const std::string name = std::string(row.Signal ? strsignal(row.Signal) : "full disk") +
                                 (row.Named ? " named" : " unnamed");
        test::TTempDir dir;
        const std::vector<std::string> outs{dir / "a.mem", dir / "b.mem", dir / "c.mem"};
        for (const std::string& out : outs) WriteFile(out, "old");
        const int ended = SignalEndingChild([&] {
            UseNamedTemporaryFilesOnly(row.Named);
            const rlimit noCore{0, 0};
            ::setrlimit(RLIMIT_CORE, &noCore);
            if (row.Signal == 0) {
                std::signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{64 * 1024, 64 * 1024};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            const std::string block(16 * 1024, 'x');
            try {
                TFileBatch batch;
                for (const std::string& out : outs) batch.Open(out, "Cannot create file");
                for (std::size_t file = 0; file < outs.size(); ++file)
                    batch.Write(
                        file,
                        [&](const TWriteChunk& write) {
                            for (int i = 0; i < 8; ++i) {
                                write(block);
                                if (file == 1 && i == 2 && row.Signal) ::raise(row.Signal);
                            }
                        },
                        "Stream write error");
                batch.Commit();
            } catch (const ERomwrightError&) {
                ::_exit(3);
            }
        });
        EXPECT_EQ(ended, row.Signal) << name;
        for (const std::string& out : outs) EXPECT_EQ(ReadFile(out), "old") << name;
        EXPECT_EQ(FileCount(dir.Path()), 3u) << name;
    }
}

// The signals held while the unnamed file has a name are held no longer:
// after a write, and after a rename that fails (the output turned into a
// folder meanwhile), which also leaves no temporary file.
TEST(Failures, SignalsAreHeldOnlyWhileTheTemporaryFileHasAName)
{
    const auto mask = [] {
        sigset_t now;
        sigemptyset(&now);
        ::pthread_sigmask(SIG_BLOCK, nullptr, &now);
        std::string held;
        for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGXFSZ, SIGUSR1}) held += sigismember(&now, sig) ? '1' : '0';
        return held;
    };
    sigset_t usr1;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    ::pthread_sigmask(SIG_BLOCK, &usr1, nullptr); // a mask of the caller's own stays as it was
    test::TTempDir dir;
    const std::string out = dir / "rom.vhd";
    WriteFile(out, "previous output");
    WriteFileAtomically(
        out, [](const TWriteChunk& write) { write("new"); }, "Cannot create file", "Stream write error",
        TDurability::Renamed);
    EXPECT_EQ(ReadFile(out), "new");
    EXPECT_EQ(mask(), "00001");

    std::string error;
    try {
        WriteFileAtomically(
            out,
            [&](const TWriteChunk& write) {
                write("text");
                std::filesystem::remove(out);
                std::filesystem::create_directories(out + "/full");
            },
            "Cannot create file", "Stream write error", TDurability::Renamed);
    } catch (const ERomwrightError& e) {
        error = e.what();
    }
    EXPECT_EQ(error.rfind("Cannot create file. ", 0), 0u) << error;
    EXPECT_EQ(mask(), "00001");
    EXPECT_EQ(FileCount(dir.Path()), 1u); // the folder, no temporary file
    ::pthread_sigmask(SIG_UNBLOCK, &usr1, nullptr);
}

// The temporary file's name is longer than the output's; an output path that
// only just fits must still be written.
TEST(Failures, OutputPathNearPathMax)
{
    test::TTempDir dir;
    WriteFile(dir / "in.hex", ":0100000041BE\n");
    for (const bool named : {false, true}) {
        std::string folder = dir.Path().string();
        const std::string name = named ? "/named.vhd" : "/rom.vhd";
        while (folder.size() + name.size() < PATH_MAX - 1) {
            const std::size_t room = PATH_MAX - 1 - folder.size() - name.size() - 1;
            folder += "/" + std::string(std::min<std::size_t>(room == 0 ? 1 : room, 200), named ? 'n' : 'd');
        }
        folder.resize(folder.size() - (folder.size() + name.size() - (PATH_MAX - 1)));
        ASSERT_EQ(folder.size() + name.size(), static_cast<std::size_t>(PATH_MAX - 1));
        std::filesystem::create_directories(folder);
        const std::string out = folder + name;
        UseNamedTemporaryFilesOnly(named);
        const TRunResult result = RunConversion(dir / "in.hex", out, 0);
        UseNamedTemporaryFilesOnly(false);
        EXPECT_EQ(result.Text, "Done! Max used addr is 0 (dec), memory size is 128 bytes.") << named;
        EXPECT_EQ(FileCount(folder), 1u);
    }
}

// A binary input stops at its first NUL, however big the file: a sparse file
// of 64 GiB of NUL between two records could not be read to its end here.
TEST(Failures, HugeSparseInputIsRefusedAtItsFirstNul)
{
    test::TTempDir dir;
    const std::string in = dir / "in.hex";
    WriteFile(in, ":0100000041BE\n");
    ASSERT_EQ(::truncate(in.c_str(), std::int64_t{64} << 30), 0);
    {
        std::ofstream tail(in, std::ios::binary | std::ios::in | std::ios::ate);
        tail << ":01000000G1BE\n";
    }
    EXPECT_EQ(RunConversion(in, dir / "rom.vhd", 0).Text,
              "The file \"" + in + "\" is not 8-bit text: it holds NUL bytes");
    EXPECT_FALSE(std::filesystem::exists(dir / "rom.vhd"));
}

// Runs that write one output side by side: each replaces the whole file, so
// a run that finds the path renamed under it looks again rather than fail.
TEST(Failures, WritersOfOneOutputSideBySideAllSucceed)
{
    test::TTempDir dir;
    WriteFile(dir / "a.hex", ":0400000001020304F2\n:00000001FF\n");
    WriteFile(dir / "b.hex", ":04001000A1A2A3A462\n:00000001FF\n");
    const std::string out = dir / "rom.vhd";
    ASSERT_EQ(RunConversion(dir / "a.hex", out, 0).Outcome, TRunOutcome::Written);
    const std::string a = ReadFile(out);
    ASSERT_EQ(RunConversion(dir / "b.hex", out, 0).Outcome, TRunOutcome::Written);
    const std::string b = ReadFile(out);
    ASSERT_NE(a, b);

    std::mutex lock;
    std::vector<std::string> failures;
    std::vector<std::thread> writers;
    for (int w = 0; w < 8; ++w)
        writers.emplace_back([&, w] {
            for (int run = 0; run < 125; ++run) {
                const TRunResult result = RunConversion(dir / ((w + run) % 2 ? "a.hex" : "b.hex"), out, 0);
                if (result.Outcome != TRunOutcome::Written) {
                    const std::lock_guard<std::mutex> held(lock);
                    failures.push_back(result.Text);
                }
            }
        });
    for (auto& writer : writers) writer.join();
    EXPECT_TRUE(failures.empty()) << failures.size() << " of 1000 failed, first: " << failures.front();
    const std::string last = ReadFile(out);
    EXPECT_TRUE(last == a || last == b);
    EXPECT_EQ(FileCount(dir.Path()), 3u); // the inputs and the output
}
