#pragma once
// What the program's entry and its text output need from the system. The
// portable program takes UTF-8 arguments and writes UTF-8 text; on Windows
// console_win32.cpp supplies the entry (UTF-16 arguments) and the output (a
// console only shows every character when written in UTF-16).
#include <cstdio>
#include <string_view>

#ifndef _WIN32
#include <cerrno>
#include <unistd.h>
#endif

namespace romwright::cli {

// The program: arguments and paths in UTF-8.
int Run(int argc, char** argv);

#ifdef _WIN32
void Write(std::FILE* stream, std::string_view text);
#else
// Straight to the descriptor: a run writes one message, and stdio would
// first probe the descriptor and take a buffer for it.
inline void Write(std::FILE* stream, std::string_view text)
{
    std::fflush(stream);
    const int fd = fileno(stream);
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}
#endif

} // namespace romwright::cli
