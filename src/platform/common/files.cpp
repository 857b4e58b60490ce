// The platform layer's parts that need nothing but its own primitives, so
// one body serves every system.
#include "romwright/platform/files.hpp"

#include "romwright/errors.hpp"

namespace romwright {

std::string FolderNotWritableText(const std::string& folder)
{
    return "Cannot write to folder \"" + folder +
           "\": the output file is replaced through its folder, which must be writable.";
}

bool ReadWholeFile(const std::string& path, std::string& content)
{
    try {
        TInputFile file(path);
        const std::int64_t size = RegularFileSize(path);
        content.resize(size < 0 ? 16384 : static_cast<std::size_t>(size) + 1);
        std::size_t used = 0;
        for (;;) {
            if (used == content.size()) content.resize(content.size() * 2);
            const std::size_t n = file.Read(content.data() + used, content.size() - used);
            if (n == 0) break;
            used += n;
        }
        content.resize(used);
        return true;
    } catch (const ERomwrightError&) {
        return false;
    }
}

} // namespace romwright
