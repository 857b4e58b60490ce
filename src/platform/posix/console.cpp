#include "romwright/platform/console.hpp"

#include <cerrno>
#include <cstdio>
#include <string_view>

#include <unistd.h>

namespace romwright {

// Straight to the descriptor: a run writes one message, and stdio would
// first probe the descriptor and take a buffer for it.
void WriteConsoleText(std::FILE* stream, std::string_view text)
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

const char* SystemHelpSwitch() { return nullptr; }

} // namespace romwright
