// romwright-cli: one conversion from the command line, for build flows.
// stdio rather than iostreams: a build flow starts it once per file, and
// iostreams cost every start its locale set-up.
#include <string>
#include <vector>

#include "options.hpp"
#include "romwright/platform/console.hpp"

int romwright::ConsoleMain(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    return romwright::cli::RunCli(romwright::cli::ParseArguments(args));
}
