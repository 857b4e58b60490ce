// romwright-cli: one conversion from the command line, for build flows.
// stdio rather than iostreams: a build flow starts it once per file, and
// iostreams cost every start its locale set-up.
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "romwright/conversion.hpp"

namespace {

constexpr const char* Usage =
    "Usage: romwright-cli [--size SIZE] INPUT OUTPUT\n"
    "Converts the data records of the Intel HEX file INPUT into a VHDL ROM in OUTPUT.\n"
    "The entity is named after OUTPUT's file name less its last four characters.\n"
    "\n"
    "  --size SIZE   memory size: 128, 256, 512, 1k, 2k, 4k, 8k, 16k or 32k\n"
    "                (k = 1024; byte counts 1024 to 32768 also work); default 128\n"
    "  --help        show this help\n"
    "  --version     show the version\n"
    "\n"
    "Exit status: 0 written, 1 nothing written (message on stderr), 2 usage error.\n";

// The memory size list's index for a size text.
std::optional<int> IndexForSize(std::string_view text)
{
    static constexpr std::string_view Short[] = {"128", "256", "512", "1k", "2k", "4k", "8k", "16k", "32k"};
    for (int i = 0; i < 9; ++i) {
        if (text == Short[i] || text == std::to_string(128 << i)) return i;
        std::string upper(Short[i]);
        if (!upper.empty() && upper.back() == 'k') {
            upper.back() = 'K';
            if (text == upper) return i;
        }
    }
    return std::nullopt;
}

int UsageError(const std::string& why)
{
    std::fprintf(stderr, "romwright-cli: %s\n%s", why.c_str(), Usage);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    int index = 0;
    std::string paths[2];
    int pathCount = 0;
    bool optionsDone = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!optionsDone && arg == "--") {
            optionsDone = true;
        } else if (!optionsDone && (arg == "--help" || arg == "-h")) {
            std::fputs(Usage, stdout);
            return 0;
        } else if (!optionsDone && arg == "--version") {
            std::fputs("romwright-cli " ROMWRIGHT_VERSION "\n", stdout);
            return 0;
        } else if (!optionsDone && (arg == "--size" || arg.starts_with("--size="))) {
            std::string_view value;
            if (arg == "--size") {
                if (i + 1 >= argc) return UsageError("--size needs a value");
                value = argv[++i];
            } else {
                value = arg.substr(7);
            }
            const auto found = IndexForSize(value);
            if (!found) return UsageError("unknown memory size '" + std::string(value) + "'");
            index = *found;
        } else if (!optionsDone && arg.size() > 1 && arg[0] == '-') {
            return UsageError("unknown option '" + std::string(arg) + "'");
        } else {
            if (pathCount == 2) return UsageError("too many arguments");
            paths[pathCount++] = std::string(arg);
        }
    }
    if (pathCount != 2) return UsageError("INPUT and OUTPUT are required");

    const auto result = romwright::RunConversion(paths[0], paths[1], index);
    if (result.Outcome == romwright::TRunOutcome::Written) {
        std::printf("%s\n", result.Text.c_str());
        return 0;
    }
    std::fprintf(stderr, "%s\n", result.Text.c_str());
    return 1;
}
