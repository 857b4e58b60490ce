#pragma once
// What both platforms' CreateFoldersFor need before they make folders their
// own way: the folders of a path that do not exist yet.
#include <filesystem>
#include <system_error>
#include <vector>

namespace romwright::detail {

// folder and those of its parents that do not exist, outermost first.
inline std::vector<std::filesystem::path> MissingFolders(const std::filesystem::path& folder)
{
    std::error_code ec;
    std::vector<std::filesystem::path> missing;
    for (auto p = folder; !p.empty() && !std::filesystem::exists(p, ec); p = p.parent_path()) {
        missing.insert(missing.begin(), p);
        if (p == p.parent_path()) break;
    }
    return missing;
}

} // namespace romwright::detail
