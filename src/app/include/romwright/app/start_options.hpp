#pragma once
// The window program's command line: --help and --version answer with a
// text and end the program; any other words open the window, as they always
// did.
#include <string>
#include <string_view>
#include <vector>

namespace romwright::app {

struct TStartRequest {
    enum class TAction { Window, Answer };
    TAction Action = TAction::Window;
    std::string Text; // Answer: the text to show, then exit with status 0
};

// args are the words after the program's name (UTF-8); version is the
// program's version.
TStartRequest ParseStartArguments(const std::vector<std::string>& args, std::string_view version);

} // namespace romwright::app
