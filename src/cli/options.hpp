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

struct TCliOptions {
    enum class TAction { Convert, Help, Version, UsageError };
    TAction Action = TAction::Convert;
    std::string Error; // UsageError: what is wrong, naming the option
    std::string InputPath;
    std::string OutputPath;
    TConversionOptions Conversion;
};

// args are the arguments after the program's name, as UTF-8 text.
TCliOptions ParseArguments(const std::vector<std::string>& args);

// Decimal or 0x hexadecimal digits, nothing else, at most max.
std::optional<unsigned long long> ParseNumber(const std::string& text, unsigned long long max);

// Runs what options ask for, printing to stdout and stderr; the exit status.
int RunCli(const TCliOptions& options);

} // namespace romwright::cli
