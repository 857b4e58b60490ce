#pragma once
// What the settings file's tests share, whatever the system.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "temp_dir.hpp"

namespace romwright::test {

inline std::vector<std::string> Entries(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class IniFileTest : public ::testing::Test {
protected:
    TTempDir dir;
    const std::string path = dir / "romwright.ini";
};

// Root may write anywhere; acting as nobody shows what a read-only file does.
// On Windows the read-only attribute binds every user alike, and nothing
// changes. Defined beside each system's own tests.
class TUnprivilegedUser {
public:
    TUnprivilegedUser();
    ~TUnprivilegedUser();
    TUnprivilegedUser(const TUnprivilegedUser&) = delete;
    TUnprivilegedUser& operator=(const TUnprivilegedUser&) = delete;
    bool Ok() const { return dropped_; }

private:
    bool wasRoot_ = false;
    bool dropped_ = true;
};

} // namespace romwright::test
