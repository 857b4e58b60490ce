// Start-up: the command line's answers, then application, title, the main
// window and the event loop.
#include <QApplication>
#include <QThread>

#include <cstdio>
#include <semaphore>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#ifdef ROMWRIGHT_HAS_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif
#ifdef ROMWRIGHT_HAS_QTDBUS
#include <QDBusConnection>
#endif

#include "MainRomwright.hpp"
#include "romwright/app/start_options.hpp"

namespace {

// What Qt waits for on the way to the first frame, done on a second thread
// while QApplication is being made: the session bus, which Qt's accessibility
// bridge connects to when the first control is given its text (first, as
// finding no bus forks the process, cheaper while it is small), then
// fontconfig's configuration and font caches, read when the window first
// needs a font. Where the thread cannot start, Qt does both itself as before.
class TStartHelper {
public:
    TStartHelper()
    {
        // Qt takes the first thread that asks for its thread data as the
        // main thread: this one, before the helper can.
        QThread::currentThread();
        try {
            thread_ = std::jthread([this] {
#ifdef ROMWRIGHT_HAS_QTDBUS
                QDBusConnection::sessionBus();
#endif
#ifdef ROMWRIGHT_HAS_FONTCONFIG
                FcInit();
#endif
                fontsRead_.release();
            });
        } catch (const std::system_error&) {
            fontsRead_.release();
        }
    }

    // Before the first font is asked for, so that the two threads never
    // read the configuration twice over.
    void WaitForFonts() { fontsRead_.acquire(); }

private:
    std::binary_semaphore fontsRead_{0};
    std::jthread thread_;
};

} // namespace

int main(int argc, char* argv[])
{
    // Answered before Qt starts, so they need no display.
    const auto request =
        romwright::app::ParseStartArguments(std::vector<std::string>(argv + 1, argv + argc), ROMWRIGHT_VERSION);
    if (request.Action == romwright::app::TStartRequest::TAction::Answer)
        return std::fputs(request.Text.c_str(), stdout) < 0 ? 1 : 0;

    TStartHelper helper;
    QApplication application(argc, argv);
    helper.WaitForFonts();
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
