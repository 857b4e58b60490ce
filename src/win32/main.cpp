// Start-up of the Windows program: the main window and its message loop.
#include "MainRomwright.hpp"

#include <commctrl.h>

#include <exception>

#include "romwright/app/settings_path.hpp"
#include "romwright/platform/wide_text.hpp"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand)
{
    // Loads the version 6 controls that the manifest asks for.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);

    try {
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
