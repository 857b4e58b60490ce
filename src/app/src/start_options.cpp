#include "romwright/app/start_options.hpp"

#include "romwright/version_text.hpp"

namespace romwright::app {

namespace {

constexpr char ProgramName[] = "romwright";

constexpr char Usage[] =
    "Usage: romwright [--help | --version]\n"
    "Opens the Romwright window, which turns the data records of an Intel HEX file\n"
    "into a VHDL ROM description.\n"
    "\n"
    "  --help      show this help\n"
    "  --version   show the version\n"
    "\n"
    "romwright-cli converts from the command line, in more formats and styles.\n";

} // namespace

TStartRequest ParseStartArguments(const std::vector<std::string>& args, std::string_view version)
{
    for (const std::string& arg : args) {
        // Past "--" the words are not options.
        if (arg == "--") break;
        if (arg == "--help" || arg == "-h") return {TStartRequest::TAction::Answer, Usage};
        if (arg == "--version") return {TStartRequest::TAction::Answer, VersionText(ProgramName, version)};
    }
    return {};
}

} // namespace romwright::app
