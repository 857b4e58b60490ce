// romwright-cli: one conversion from the command line, for build flows.
// stdio rather than iostreams: a build flow starts it once per file, and
// iostreams cost every start its locale set-up.
#include <string>
#include <vector>

#include "console.hpp"
#include "options.hpp"

int romwright::cli::Run(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    return romwright::cli::RunCli(romwright::cli::ParseArguments(args));
}

#ifndef _WIN32
int main(int argc, char** argv) { return romwright::cli::Run(argc, argv); }
#endif
