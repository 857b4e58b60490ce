#pragma once
// The command line of romwright-cli, parsed apart from running it, so every
// entry point (main, wmain) takes the same words the same way.
#include <optional>
#include <string>
#include <vector>

#include "romwright/conversion.hpp"

namespace romwright::cli {

// The help text.
std::string Usage();

// The name messages give standard input, read for the INPUT "-".
inline constexpr char StandardInputName[] = "<stdin>";

struct TCliOptions {
    enum class TAction { Convert, Help, Version, UsageError };
    TAction Action = TAction::Convert;
    std::string Error; // UsageError: what is wrong, naming the option
    // As given; "-" is standard input or output (Conversion says which).
    std::string InputPath;
    std::string OutputPath;
    bool Quiet = false; // no result line on stdout
    TConversionOptions Conversion;
};

// args are the arguments after the program's name, as UTF-8 text.
TCliOptions ParseArguments(const std::vector<std::string>& args);

// Decimal or 0x hexadecimal digits, nothing else, at most max.
std::optional<unsigned long long> ParseNumber(const std::string& text, unsigned long long max);

// Runs what options ask for, printing to stdout and stderr; the exit status.
// Every message on stderr starts "romwright-cli: ", one about what the input
// holds continues "INPUT:LINE: " (or "INPUT: " where no line applies).
int RunCli(const TCliOptions& options);

} // namespace romwright::cli
