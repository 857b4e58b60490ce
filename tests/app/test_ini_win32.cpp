// The settings file where Windows rules apply: the read-only attribute and
// the ".exe" an executable's name ends in.
#include <gtest/gtest.h>

#include "ini_test.hpp"

#include "romwright/app/settings_path.hpp"

using namespace romwright;

namespace romwright::test {

// No user ids to give away.
TUnprivilegedUser::TUnprivilegedUser() = default;
TUnprivilegedUser::~TUnprivilegedUser() = default;

} // namespace romwright::test

namespace {

// The last four characters give way to ".ini", whatever they are.
TEST(IniFileName, SitsBesideTheExecutable)
{
    EXPECT_EQ(IniFileNameForExe("D:\\bin\\prog.exe"), "D:\\bin\\prog.ini");
    EXPECT_EQ(IniFileNameForExe("PROG.EXE"), "PROG.ini");
    EXPECT_EQ(IniFileNameForExe("D:\\bin\\conv"), "D:\\bin\\.ini");
    EXPECT_EQ(IniFileNameForExe("abc"), ".ini");
}

} // namespace
