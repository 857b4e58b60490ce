// Start-up: application, title, the main window, the event loop.
#include <QApplication>

#include "MainRomwright.hpp"

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    // The main window owns its taskbar button in Qt by itself; no separate
    // application window exists.
    QApplication::setApplicationDisplayName(QString::fromUtf8(ApplicationTitle));
    // Lets the desktop match the window to romwright.desktop and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("romwright"));

    TForm1 form; // FormCreate runs inside, before the window is shown
    Form1 = &form;
    form.show();
    const int exitCode = QApplication::exec();
    Form1 = nullptr;
    return exitCode;
}
