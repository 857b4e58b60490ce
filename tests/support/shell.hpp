#pragma once
// Running commands through the shell from tests.
#include <string>

namespace romwright::test {

// s as one word for a POSIX shell, whatever it holds.
inline std::string ShellQuoted(const std::string& s)
{
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

} // namespace romwright::test
