// The rights a replacement needs, asked on their own: an output whose bytes
// would not change is left alone only where it could have been replaced.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "romwright/errors.hpp"
#include "romwright/platform/files.hpp"
#include "fd.hpp"

namespace romwright {

void CheckReplaceable(const std::string& path, const std::string& createText)
{
    // Opened as a write opens it: the kernel follows the links and makes its
    // checks; the new file is made in the folder of the file the links reach.
    detail::TFd file(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.Get() < 0) {
        if (errno == ENOENT) return;
        throw ERomwrightError(createText + ". " + std::strerror(errno));
    }
    char resolved[PATH_MAX];
    const std::string target = ::realpath(path.c_str(), resolved) ? resolved : path;
    const std::string folder = detail::DirectoryOf(target);
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        if (errno == EACCES || errno == EPERM) throw ERomwrightError(FolderNotWritableText(folder));
        throw ERomwrightError(createText + ". " + std::strerror(errno));
    }
}

} // namespace romwright
