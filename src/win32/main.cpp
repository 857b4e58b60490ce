// Start-up of the Windows program: the answers to --help and --version, else
// the main window and its message loop.
#include "MainRomwright.hpp"

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "romwright/app/settings_path.hpp"
#include "romwright/app/start_options.hpp"
#include "romwright/platform/console.hpp"
#include "romwright/platform/wide_text.hpp"

namespace {

// The C runtime's split of the command line (CommandLineToArgvW would load
// shell32 at every start).
std::vector<std::string> Arguments()
{
    std::vector<std::string> args;
    for (int i = 1; __wargv && i < __argc; ++i) args.push_back(romwright::Narrow(__wargv[i]));
    return args;
}

// A program without a console of its own writes where its caller looks: the
// output it was handed (a pipe or a file), else the console it was started
// from, else a message box.
void Answer(const std::string& text)
{
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    const bool handed = output && output != INVALID_HANDLE_VALUE && GetFileType(output) != FILE_TYPE_UNKNOWN;
    if (handed || (AttachConsole(ATTACH_PARENT_PROCESS) && std::freopen("CONOUT$", "w", stdout))) {
        romwright::WriteConsoleText(stdout, text);
        std::fflush(stdout);
        return;
    }
    MessageBoxW(nullptr, romwright::Widen(text).c_str(), romwright::Widen(romwright::app::ApplicationTitle).c_str(),
                MB_OK);
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand)
{
    try {
        const romwright::app::TStartRequest request =
            romwright::app::ParseStartArguments(Arguments(), ROMWRIGHT_VERSION);
        if (request.Action == romwright::app::TStartRequest::TAction::Answer) {
            Answer(request.Text);
            return 0;
        }

        // Loads the version 6 controls that the manifest asks for.
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
        InitCommonControlsEx(&controls);

        romwright::win32::TForm1 form(instance, romwright::GetIniFiles());
        form.Show(showCommand);

        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            // Tab order, Alt+letter, Enter on the focused button.
            const HWND window = form.Handle();
            if (window && IsDialogMessageW(window, &message)) continue;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        return 0;
    } catch (const std::exception& error) {
        const std::wstring text = romwright::Widen(error.what());
        MessageBoxW(nullptr, text.c_str(), romwright::Widen(romwright::app::ApplicationTitle).c_str(),
                    MB_OK | MB_ICONERROR);
        return 1;
    }
}
