// Start-up: the command line's answers, then application, title, the main
// window and the event loop.
#include <QApplication>

#include <cstdio>
#include <string>
#include <vector>

#include "MainRomwright.hpp"
#include "romwright/app/start_options.hpp"

int main(int argc, char* argv[])
{
    // Answered before Qt starts, so they need no display.
    const auto request =
        romwright::app::ParseStartArguments(std::vector<std::string>(argv + 1, argv + argc), ROMWRIGHT_VERSION);
    if (request.Action == romwright::app::TStartRequest::TAction::Answer)
        return std::fputs(request.Text.c_str(), stdout) < 0 ? 1 : 0;

    QApplication application(argc, argv);
    // No application display name: Qt would append it to every window's
    // title, the dialogs' too. The main window carries the title itself and
    // owns its taskbar button; no separate application window exists.
    PrepareApplication();

    TForm1 form; // FormCreate runs inside, before the window is shown
    Form1 = &form;
    form.show();
    const int exitCode = QApplication::exec();
    Form1 = nullptr;
    return exitCode;
}
