#pragma once
// What the program's entry and its text output need from the system. The
// portable program takes UTF-8 arguments and writes UTF-8 text; on Windows
// console_win32.cpp supplies the entry (UTF-16 arguments) and the output (a
// console only shows every character when written in UTF-16).
#include <cstdio>
#include <string_view>

namespace romwright::cli {

// The program: arguments and paths in UTF-8.
int Run(int argc, char** argv);

#ifdef _WIN32
void Write(std::FILE* stream, std::string_view text);
#else
inline void Write(std::FILE* stream, std::string_view text) { std::fwrite(text.data(), 1, text.size(), stream); }
#endif

} // namespace romwright::cli
