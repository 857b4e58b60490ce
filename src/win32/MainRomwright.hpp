#pragma once
// The main window on Windows, built from the system's own controls. It only
// wires them to the shared handler logic, which decides everything.
#ifndef UNICODE
#define UNICODE
#endif
#ifndef _UNICODE
#define _UNICODE
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <shellapi.h>

#include <memory>
#include <optional>
#include <string>

#include "romwright/app/form_logic.hpp"

namespace romwright::win32 {

// A handle that is freed with its owner by Free.
template <class THandle, void (*Free)(THandle)>
class TOwnedHandle {
public:
    TOwnedHandle() = default;
    explicit TOwnedHandle(THandle handle) : handle_(handle) {}
    ~TOwnedHandle() { Reset(); }
    TOwnedHandle(const TOwnedHandle&) = delete;
    TOwnedHandle& operator=(const TOwnedHandle&) = delete;
    void Reset(THandle handle = nullptr)
    {
        if (handle_) Free(handle_);
        handle_ = handle;
    }
    THandle Get() const { return handle_; }

private:
    THandle handle_ = nullptr;
};

inline void FreeFont(HFONT font) { DeleteObject(font); }
inline void FreeIcon(HICON icon) { DestroyIcon(icon); }

// A GDI font, and an icon, destroyed with their owner.
using TFontHandle = TOwnedHandle<HFONT, FreeFont>;
using TIconHandle = TOwnedHandle<HICON, FreeIcon>;

// What a file dialog of the window is: the system's common dialog, run with
// the request the logic gives (its filters, last file and filter entry).
struct TFileDialog {
    app::TFileDialogRequest::TKind Kind;
    std::optional<app::TFileDialogResult> Execute(HWND owner, const app::TFileDialogRequest& request) const;
};

class TForm1 final : public app::IFormView {
public:
    // Registers the class, creates the window hidden with all its controls
    // and runs FormCreate; Show() then makes it visible.
    TForm1(HINSTANCE instance, TIniFiles iniFiles);
    ~TForm1() override;
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    void Show(int showCommand);
    HWND Handle() const { return handle_; }

    // Controls, in tab order, then the labels.
    HWND btnSelectHexFile = nullptr;
    HWND editSelectHexFile = nullptr;
    TFileDialog OpenDialogHex{app::TFileDialogRequest::TKind::Open};
    HWND btnSetVHDLFile = nullptr;
    HWND editSetVHDLFile = nullptr;
    TFileDialog SaveDialogVHDL{app::TFileDialogRequest::TKind::Save};
    HWND btnConvert = nullptr;
    HWND comboMemorySize = nullptr;
    HWND lbMemorySize = nullptr;
    HWND lbResult = nullptr;

    void btnSelectHexFileClick();
    void btnSetVHDLFileClick();
    void FormCreate();
    void FormClose();
    void btnConvertClick();
    void FormDropFiles(HDROP drop);

    // IFormView
    std::string HexFileText() const override;
    void SetHexFileText(const std::string& text) override;
    std::string VhdlFileText() const override;
    void SetVhdlFileText(const std::string& text) override;
    int MemorySizeIndex() const override;
    void SetMemorySizeIndex(int index) override;
    void SetResultText(const std::string& text) override;
    void SetResultFontSize(int points) override;
    void ShowMessage(const std::string& caption, const std::string& text, app::TMessageIcon icon) override;
    std::optional<app::TFileDialogResult> RunFileDialog(const app::TFileDialogRequest& request) override;

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

    void CreateControls();
    void ApplyDpi(UINT dpi, const RECT* suggested);
    int Scale(int pixels) const;
    // A label takes the extent of its one-line text.
    void SizeLabel(HWND label);
    // The result label's font: its requested size, made smaller where the
    // text would otherwise run past the client area.
    void FitResultLabel();
    void SetClientSize(const RECT* suggested);
    void ShowFocusedButtonAsDefault();
    void DrawMemorySizeItem(const DRAWITEMSTRUCT& item);

    HINSTANCE instance_;
    HWND handle_ = nullptr;
    std::unique_ptr<app::TFormLogic> logic_;
    UINT dpi_ = USER_DEFAULT_SCREEN_DPI;
    int resultFontPoints_;
    int resultFontPixels_ = 0; // the height resultFont_ was made at
    TFontHandle windowFont_;
    TFontHandle resultFont_;
    // The window's icons, set by Show; they outlive the window, which the
    // destructor's body destroys.
    TIconHandle bigIcon_;
    TIconHandle smallIcon_;
    HWND lastFocus_ = nullptr;
};

} // namespace romwright::win32
