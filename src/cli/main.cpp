// romwright-cli: one conversion from the command line, for build flows.
// stdio rather than iostreams: a build flow starts it once per file, and
// iostreams cost every start its locale set-up.
#include <string>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <vector>

#include "console.hpp"
#include "options.hpp"

int romwright::cli::Run(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    return romwright::cli::RunCli(romwright::cli::ParseArguments(args));
}

#ifndef _WIN32
int main(int argc, char** argv)
{
#if defined(__GLIBC__)
    // A run's buffers stay in the heap until the exit, which frees every
    // page in one sweep; handing each large one back on its own costs more
    // than the work done in it.
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
    return romwright::cli::Run(argc, argv);
}
#endif
