// Start-up: the command line's answers, then application, title, the main
// window and the event loop.
#include <QApplication>

#include <cstdio>
#include <cstring>

#include "MainRomwright.hpp"
#include "romwright/version_text.hpp"

namespace {

constexpr char HelpText[] = "Usage: romwright [--help | --version]\n"
                            "Opens the Romwright memory content converter window.\n"
                            "\n"
                            "  --help     show this help and exit\n"
                            "  --version  show the version and exit\n"
                            "\n"
                            "Conversions from the command line: romwright-cli --help\n";

} // namespace

int main(int argc, char* argv[])
{
    // Answered before Qt starts, so they need no display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) return std::fputs(HelpText, stdout) < 0 ? 1 : 0;
        if (std::strcmp(argv[i], "--version") == 0)
            return std::fputs(romwright::VersionText("romwright", ROMWRIGHT_VERSION).c_str(), stdout) < 0 ? 1 : 0;
    }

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
