// Apart from the other file functions: std::filesystem pulls the library's
// locale set-up into every start of a program that links it, and a program
// that only converts never asks whether a file can be replaced.
#include "romwright/platform/files.hpp"

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fd.hpp"

namespace romwright {

using detail::DirectoryOf;

namespace {

// Effective ids, as the write itself will be judged; a read-only file system
// refuses here too.
bool CanAccess(const std::string& path, int mode) { return ::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0; }

} // namespace

bool CanReplaceFile(const std::string& path)
{
    struct stat st {};
    std::string target = path;
    if (::stat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode) || !CanAccess(path, W_OK)) return false;
        std::error_code ec;
        const auto resolved = std::filesystem::canonical(path, ec);
        if (ec) return false;
        target = resolved.string();
    } else if (errno != ENOENT || ::lstat(path.c_str(), &st) == 0) {
        // A link to nothing: the save would make a file wherever it points.
        return false;
    }
    return CanAccess(DirectoryOf(target), W_OK | X_OK);
}

} // namespace romwright
