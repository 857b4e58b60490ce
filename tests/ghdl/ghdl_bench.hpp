#pragma once
// What the GHDL tests share: the head of the testbenches they make and a
// shell command run in a test's folder.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "shell.hpp"
#include "temp_dir.hpp"

namespace romwright::test {

// Entity tb, up to its architecture's declarations.
inline constexpr const char* BenchHead = "library ieee;\n"
                                         "use ieee.std_logic_1164.all;\n"
                                         "use ieee.numeric_std.all;\n"
                                         "use std.textio.all;\n"
                                         "entity tb is end entity;\n"
                                         "architecture sim of tb is\n";

// command run by the shell in dir; its exit status, its output (stdout and
// stderr) in log.
inline int RunIn(const std::filesystem::path& dir, const std::string& command, std::string& log)
{
    const std::string logPath = (dir / "command.log").string();
    const int status = std::system(("cd " + ShellQuoted(dir.string()) + " && { " + command + " ; } > " +
                                    ShellQuoted(logPath) + " 2>&1")
                                       .c_str());
    log = ReadFile(logPath);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace romwright::test
