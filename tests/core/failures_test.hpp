#pragma once
// What the failure tests share, whatever the system, and the steps each
// system takes its own way (defined beside each system's own tests).
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>

namespace romwright::test {

inline std::size_t FileCount(const std::filesystem::path& dir)
{
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir), {}));
}

// Something another program does to the input while a run reads it, and the
// message the run must end with (none: the input is no regular file).
struct TInputChange {
    const char* Name;
    std::function<void(const std::string&)> Change;
    const char* Text;
};

// The change only this system can make: writer stands for the other program
// where it has to keep the input open.
TInputChange SystemInputChange(std::optional<std::ofstream>& writer);

// Root reads anything; an unprivileged user is needed to be refused. Where
// there are no user ids to give away these do nothing and succeed.
void OpenToAnyone(const std::filesystem::path& folder);
bool HandToNobody(const std::string& file);
bool DropRootToNobody();

} // namespace romwright::test
