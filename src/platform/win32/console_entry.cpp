// The Windows entry of a console program: wmain, as the arguments arrive in
// UTF-16 whatever the ANSI code page; the program gets them in UTF-8.
#include <cstddef>
#include <string>
#include <vector>

#include "romwright/platform/console.hpp"
#include "romwright/platform/wide_text.hpp"

#ifdef __MINGW32__
extern "C" int wmain(int argc, wchar_t** argv); // -municode's entry
#endif

int wmain(int argc, wchar_t** argv)
{
    std::vector<std::string> args;
    args.reserve(static_cast<std::size_t>(argc));
    for (int i = 0; i < argc; ++i) args.push_back(romwright::Narrow(argv[i]));
    std::vector<char*> pointers;
    for (auto& arg : args) pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    return romwright::ConsoleMain(argc, pointers.data());
}
