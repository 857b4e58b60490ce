#pragma once
// A console program's side of the system. The portable program takes UTF-8
// arguments and writes UTF-8 text; the platform supplies the entry (UTF-16
// arguments on Windows) and the output (a Windows console only shows every
// character when written in UTF-16).
#include <cstdio>
#include <string_view>

namespace romwright {

// The console program itself, defined by the program that links the
// platform's console entry: arguments and paths in UTF-8.
int ConsoleMain(int argc, char** argv);

// Writes text to stream (stdout or stderr) as the user sees it: a Windows
// console gets UTF-16, files and pipes get the UTF-8 bytes.
void WriteConsoleText(std::FILE* stream, std::string_view text);

// The system's own word that asks a console program for its help, beside
// --help: "/?" on Windows; null where there is none (on POSIX "/?" is a path).
const char* SystemHelpSwitch();

} // namespace romwright
