#pragma once
// Runs fn in a child process and gives back the text it returned, so a limit
// or a lost privilege stays in the child.
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace romwright::test {

template <typename F>
std::string InChild(F fn)
{
    int fds[2];
    if (::pipe(fds) != 0) return "pipe failed";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const std::string text = fn();
        for (std::size_t done = 0; done < text.size();) {
            const auto n = ::write(fds[1], text.data() + done, text.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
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

} // namespace romwright::test
