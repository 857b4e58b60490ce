// Start-up: application, title, the main window, the event loop.
#include <QApplication>

#include "MainRomwright.hpp"

int main(int argc, char* argv[])
{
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
