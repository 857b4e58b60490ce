// Failures where Windows rules apply: a file held open by another program
// cannot be read, and there are no user ids to give away.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "failures_test.hpp"

namespace romwright::test {

TInputChange SystemInputChange(std::optional<std::ofstream>& writer)
{
    return {"is held open for writing", [&writer](const std::string& p) { writer.emplace(p, std::ios::app); },
            "I/O error 32"};
}

void OpenToAnyone(const std::filesystem::path&) {}

bool HandToNobody(const std::string&) { return true; }

bool DropRootToNobody() { return true; }

} // namespace romwright::test

TEST(Failures, DiskFullWhileWriting)
{
    GTEST_SKIP() << "needs a per-process file size limit (setrlimit)";
}
