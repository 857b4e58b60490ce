// Failures from outside: a full disk, an input that changes under the run,
// inputs that are no HEX text. Each must end with a clear message and lose
// nothing.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <random>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "romwright/conversion.hpp"
#include "run_tuning.hpp"
#include "temp_dir.hpp"

using namespace romwright;
using test::ReadFile;
using test::WriteFile;

namespace {

// Runs fn in a child process and gives back what it wrote to the pipe, so a
// limit or a lost privilege stays in the child.
template <typename F>
std::string InChild(F fn)
{
    int fds[2];
    if (::pipe(fds) != 0) return "pipe failed";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const std::string text = fn();
        [[maybe_unused]] const auto n = ::write(fds[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string text;
    char buf[512];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return text;
}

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

std::size_t FileCount(const std::filesystem::path& dir)
{
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir), {}));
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

TEST(Failures, InputChangesAfterTheExistenceTest)
{
    test::TTempDir dir;
    struct TRow {
        const char* Name;
        std::function<void(const std::string&)> Change;
        const char* Text;
    };
    const TRow rows[] = {
        {"vanishes", [](const std::string& p) { std::filesystem::remove(p); }, "The specified file was not found"},
        {"becomes a folder",
         [](const std::string& p) {
             std::filesystem::remove(p);
             std::filesystem::create_directory(p);
         },
         nullptr},
        {"becomes unreadable", [](const std::string& p) { ::chmod(p.c_str(), 0); }, "File access denied"},
    };
    ::chmod(dir.Path().c_str(), 0777);
    for (const auto& row : rows) {
        const std::string in = dir / "in.hex";
        std::filesystem::remove_all(in);
        WriteFile(in, ":0100000041BE\n");
        ::chmod(in.c_str(), 0666);
        if (::geteuid() == 0 && ::chown(in.c_str(), 65534, 65534) != 0) ADD_FAILURE() << "chown";
        const std::string text = InChild([&] {
            // Root reads anything; an unprivileged user is needed to be refused.
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return std::string("setuid failed");
            detail::TRunTuning tuning;
            tuning.AfterExistenceTest = [&] { row.Change(in); };
            return detail::RunConversion(in, dir / "rom.vhd", 0, tuning).Text;
        });
        EXPECT_EQ(text, row.Text ? std::string(row.Text) : "The file \"" + in + "\" is not a regular file") << row.Name;
        EXPECT_FALSE(std::filesystem::exists(dir / "rom.vhd")) << row.Name;
    }
}

TEST(Failures, InputsThatAreNoHexText)
{
    test::TTempDir dir;
    std::string random(64 * 1024, '\0');
    std::mt19937 generator(12345);
    for (char& c : random) c = static_cast<char>(generator());
    std::string utf16 = "\xFF\xFE";
    for (char c : std::string(":0100000041BE\r\n:00000001FF\r\n")) {
        utf16 += c;
        utf16 += '\0';
    }
    // One line of 100 MB: records run on without a line break.
    std::string longLine = ":00000000";
    longLine.reserve(100'000'020);
    while (longLine.size() < 100'000'000) longLine += "0123456789ABCDEF";
    longLine += "FF";
    std::string longBad = longLine;
    longBad[50'000'001] = 'x';

    struct TRow {
        const char* Name;
        const std::string& Bytes;
        std::string Text;
    };
    const std::string in = dir / "in.hex";
    const TRow rows[] = {
        {"random bytes", random, "The file \"" + in + "\" is not 8-bit text: it holds NUL bytes"},
        {"UTF-16", utf16, "The file \"" + in + "\" is not 8-bit text: it holds NUL bytes"},
        {"100 MB line", longLine, "Memory size 32768 bytes is too small. Max addr is 49999999."},
        {"100 MB line with a bad pair", longBad, "''$x9'' is not a valid integer value"},
    };
    WriteFile(dir / "rom.vhd", "previous output");
    for (const auto& row : rows) {
        WriteFile(in, row.Bytes);
        const TRunResult result = RunConversion(in, dir / "rom.vhd", 8);
        EXPECT_EQ(result.Text, row.Text) << row.Name;
        EXPECT_EQ(ReadFile(dir / "rom.vhd"), "previous output") << row.Name;
    }
    EXPECT_EQ(FileCount(dir.Path()), 2u);
}
