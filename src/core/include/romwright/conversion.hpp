#pragma once
// One conversion run: from an input path, an output path and a memory size
// index to one outcome, with the text the user is shown.
#include <string>

namespace romwright {

enum class TRunOutcome {
    Written,       // output written; Text is the result line
    TooSmall,      // nothing written; Text is the result line
    BadEntityName, // nothing written; Text is the result line
    MissingInput,  // nothing done; Text is the message box text
    Error,         // nothing written; Text is the error report's text
};

struct TRunResult {
    TRunOutcome Outcome = TRunOutcome::Error;
    std::string Text;
};

struct TMemorySize {
    int AddrSize;
    int MemorySizeBytes;
};

// Index -1 (none) to 8; anything below 0 counts as 0, above 8 as 8.
TMemorySize MemorySizeFromIndex(int memorySizeIndex);

// The output file's final path component less its last four characters.
std::string ExtractEntityName(const std::string& outputPath);

// Runs one conversion. Never throws for anything the input, the paths or the
// file system can do.
TRunResult RunConversion(const std::string& inputPath, const std::string& outputPath, int memorySizeIndex);

} // namespace romwright
