#include "romwright/app/start_options.hpp"

#include "romwright/version_text.hpp"

namespace romwright::app {

namespace {

constexpr char ProgramName[] = "romwright";

constexpr char Usage[] =
    "Usage: romwright [--help | --version]\n"
    "Opens the Romwright window, which turns an Intel HEX file into a byte-wide\n"
    "VHDL ROM of 128 bytes to 32 KiB and remembers the files and the size.\n"
    "\n"
    "  -h, --help      show this help\n"
    "  -V, --version   show the version\n"
    "\n"
    "romwright-cli converts firmware images (Intel HEX, S-records, ELF or binary)\n"
    "into ROMs and memory files (VHDL, Verilog, $readmemh, MIF, COE, vendor\n"
    "memory files and EPROM images) at any width.\n";

} // namespace

TStartRequest ParseStartArguments(const std::vector<std::string>& args, std::string_view version)
{
    for (const std::string& arg : args) {
        // Past "--" the words are not options.
        if (arg == "--") break;
        if (arg == "--help" || arg == "-h") return {TStartRequest::TAction::Answer, Usage};
        if (arg == "--version" || arg == "-V") return {TStartRequest::TAction::Answer, VersionText(ProgramName, version)};
    }
    return {};
}

} // namespace romwright::app
