#include "MainRomwright.hpp"

#include "romwright/app/form_design.hpp"
#include "romwright/platform/system_function.hpp"
#include "romwright/platform/wide_text.hpp"

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string_view>
#include <vector>

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

namespace romwright::win32 {

namespace {

constexpr wchar_t WindowClassName[] = L"TForm1";
constexpr DWORD WindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
// The window holds tab-stop controls and is driven by IsDialogMessageW. A
// file dropped anywhere on it names the input (DragAcceptFiles sets no more
// than this style, and would load shell32 at the start).
constexpr DWORD WindowExStyle = WS_EX_CONTROLPARENT | WS_EX_ACCEPTFILES;
namespace design = app::design;
using design::ClientHeight;
using design::ClientWidth;
using design::ComboItemHeight;
using design::ComboVisibleItems;
using design::ResultFontPoints;
using design::SmallestFontPoints;
using design::WindowFontPoints;
constexpr int ComboTextIndent = 2;

// No control uses IDOK or IDCANCEL: IsDialogMessageW sends those for Enter in
// a field and for Escape, and neither may press a button.
enum TControlId : int {
    IdSelectHexFile = 101,
    IdEditHexFile,
    IdSetVHDLFile,
    IdEditVHDLFile,
    IdConvert,
    IdMemorySize,
    IdLbMemorySize,
    IdLbResult,
};

using design::TPlacement;
constexpr TPlacement PlaceSelectHexFile = design::SelectHexFile.Place;
constexpr TPlacement PlaceEditHexFile = design::EditHexFile.Place;
constexpr TPlacement PlaceSetVHDLFile = design::SetVHDLFile.Place;
constexpr TPlacement PlaceEditVHDLFile = design::EditVHDLFile.Place;
constexpr TPlacement PlaceConvert = design::Convert.Place;
constexpr TPlacement PlaceMemorySize = design::MemorySize.Place;
constexpr TPlacement PlaceLbMemorySize = design::LbMemorySize.Place;
constexpr TPlacement PlaceLbResult = design::LbResult.Place;

constexpr int MemorySizeItemCount = static_cast<int>(design::MemorySizeItems.size());

// Per-monitor DPI functions arrived with Windows 10 1607; looked up at run
// time so the program still starts where they are missing.
using TGetDpiForWindow = UINT(WINAPI*)(HWND);
using TAdjustWindowRectExForDpi = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);

template <class TFunction>
TFunction User32Function(const char* name)
{
    return SystemFunction<TFunction>(L"user32.dll", name);
}

// The file dialogs and the dropped files' names live in DLLs that are loaded
// when first used, not at every start.
using TGetFileName = BOOL(WINAPI*)(LPOPENFILENAMEW);
using TDragQueryFile = UINT(WINAPI*)(HDROP, UINT, LPWSTR, UINT);
using TDragFinish = void(WINAPI*)(HDROP);

UINT DpiOf(HWND hwnd)
{
    static const auto getDpiForWindow = User32Function<TGetDpiForWindow>("GetDpiForWindow");
    if (getDpiForWindow) {
        if (const UINT dpi = getDpiForWindow(hwnd)) return dpi;
    }
    const HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
    if (screen) ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : USER_DEFAULT_SCREEN_DPI;
}

RECT WindowRectForClient(int width, int height, UINT dpi)
{
    static const auto adjustForDpi = User32Function<TAdjustWindowRectExForDpi>("AdjustWindowRectExForDpi");
    RECT rect{0, 0, width, height};
    if (!adjustForDpi || !adjustForDpi(&rect, WindowStyle, FALSE, WindowExStyle, dpi))
        AdjustWindowRectEx(&rect, WindowStyle, FALSE, WindowExStyle);
    return rect;
}

// A child window's rectangle in its parent's client coordinates; empty when
// it cannot be read.
RECT ChildRect(HWND child)
{
    RECT rect{};
    if (!GetWindowRect(child, &rect)) return RECT{};
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

std::wstring WindowText(HWND hwnd)
{
    const int length = GetWindowTextLengthW(hwnd);
    if (length <= 0) return {};
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(hwnd, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(std::max(copied, 0)));
    return text;
}

int FontPixels(int points, UINT dpi) { return MulDiv(points, static_cast<int>(dpi), 72); }

HFONT CreateTahomaPixels(int pixels)
{
    return CreateFontW(-pixels, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                       Widen(design::FontFamily).c_str());
}

HFONT CreateTahoma(int points, UINT dpi) { return CreateTahomaPixels(FontPixels(points, dpi)); }

// The size text takes in label's device context drawn in font: one line,
// tabs expanded, as a static control draws it. The larger of the two ways of
// measuring, so that neither can leave the last character out.
SIZE TextExtent(HWND label, HFONT font, const std::wstring& text)
{
    SIZE size{0, 0};
    if (const HDC dc = GetDC(label)) {
        const HGDIOBJ old = SelectObject(dc, font);
        RECT drawn{0, 0, 0, 0};
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &drawn,
                  DT_CALCRECT | DT_SINGLELINE | DT_EXPANDTABS | DT_NOPREFIX);
        SIZE extent{0, 0};
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
        size.cx = std::max<LONG>(drawn.right - drawn.left, extent.cx);
        size.cy = std::max<LONG>(drawn.bottom - drawn.top, extent.cy);
        SelectObject(dc, old);
        ReleaseDC(label, dc);
    }
    return size;
}

[[noreturn]] void RaiseLastError(const char* what)
{
    throw std::runtime_error(std::string(what) + " failed (" + std::to_string(GetLastError()) + ")");
}

} // namespace

std::optional<app::TFileDialogResult> TFileDialog::Execute(HWND owner, const app::TFileDialogRequest& request) const
{
    // "Name\0pattern\0...\0": the entries are shown by their names.
    std::wstring filter;
    for (const auto& entry : request.Filters) {
        filter += Widen(entry.Name);
        filter += L'\0';
        filter += Widen(entry.Pattern);
        filter += L'\0';
    }
    filter += L'\0';

    // Long enough for an extended-length path.
    std::vector<wchar_t> fileName(32768, L'\0');
    if (request.FileName) {
        const std::wstring last = Widen(*request.FileName);
        std::copy_n(last.begin(), std::min(last.size(), fileName.size() - 1), fileName.begin());
    }

    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = static_cast<DWORD>(std::max(request.FilterIndex, 0)) + 1; // 1-based here
    ofn.lpstrFile = fileName.data();
    ofn.nMaxFile = static_cast<DWORD>(fileName.size());
    // No title, initial folder or default extension of our own; the open
    // dialog accepts names of files that do not exist, the save dialog never
    // asks about replacing. The working folder stays where it was, so a
    // relative path typed into a field keeps its meaning.
    ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_NOCHANGEDIR;

    const bool open = Kind == app::TFileDialogRequest::TKind::Open;
    const auto run = SystemFunction<TGetFileName>(L"comdlg32.dll", open ? "GetOpenFileNameW" : "GetSaveFileNameW");
    if (!run) RaiseLastError(open ? "GetOpenFileNameW" : "GetSaveFileNameW");
    if (!run(&ofn)) return std::nullopt;
    app::TFileDialogResult result;
    result.FileName = Narrow(fileName.data());
    result.FilterIndex = ofn.nFilterIndex > 0 ? static_cast<int>(ofn.nFilterIndex) - 1 : 0;
    return result;
}

TForm1::TForm1(HINSTANCE instance, TIniFiles iniFiles)
    : instance_(instance), resultFontPoints_(ResultFontPoints)
{
    logic_ = std::make_unique<app::TFormLogic>(*this, std::move(iniFiles));

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &TForm1::WindowProc;
    wc.hInstance = instance_;
    // No class icons: the window's own are set once it is shown (Show).
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    wc.lpszClassName = WindowClassName;
    if (!RegisterClassExW(&wc)) RaiseLastError("RegisterClassExW");

    const std::wstring caption = Widen(app::ApplicationTitle);
    // Position by the system; made at its size for the system's DPI, which
    // WM_CREATE corrects where the window's own DPI differs.
    const UINT systemDpi = DpiOf(nullptr);
    const RECT frame = WindowRectForClient(MulDiv(ClientWidth, static_cast<int>(systemDpi), USER_DEFAULT_SCREEN_DPI),
                                           MulDiv(ClientHeight, static_cast<int>(systemDpi), USER_DEFAULT_SCREEN_DPI),
                                           systemDpi);
    CreateWindowExW(WindowExStyle, WindowClassName, caption.c_str(), WindowStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                    frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, instance_, this);
    if (!handle_) RaiseLastError("CreateWindowExW");

    FormCreate();
}

TForm1::~TForm1()
{
    if (handle_) DestroyWindow(handle_);
    UnregisterClassW(WindowClassName, instance_);
}

void TForm1::Show(int showCommand)
{
    ShowWindow(handle_, showCommand);
    UpdateWindow(handle_);
    // The icons are read from the resources once the window is on the screen:
    // its first frame does without them.
    const auto load = [this](int width, int height) {
        return static_cast<HICON>(LoadImageW(instance_, L"MAINICON", IMAGE_ICON, GetSystemMetrics(width),
                                             GetSystemMetrics(height), LR_DEFAULTCOLOR));
    };
    bigIcon_.Reset(load(SM_CXICON, SM_CYICON));
    smallIcon_.Reset(load(SM_CXSMICON, SM_CYSMICON));
    SendMessageW(handle_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_.Get()));
    SendMessageW(handle_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_.Get()));
}

int TForm1::Scale(int pixels) const
{
    return MulDiv(pixels, static_cast<int>(dpi_), USER_DEFAULT_SCREEN_DPI);
}

void TForm1::CreateControls()
{
    // Made where ApplyDpi places them, which then has nothing to move; the
    // list alone is made empty, its height set with its item height.
    const auto create = [this](const wchar_t* className, const design::TControl& designed, DWORD style, DWORD exStyle,
                               int id) {
        const TPlacement& p = designed.Place;
        const bool list = std::wstring_view(className) == WC_COMBOBOXW;
        const int width = list ? 0 : Scale(p.Width);
        const int height = list ? 0 : Scale(p.Height);
        HWND control = CreateWindowExW(exStyle, className, Widen(designed.Text).c_str(), WS_CHILD | WS_VISIBLE | style,
                                       Scale(p.Left), Scale(p.Top), width, height, handle_,
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance_, nullptr);
        if (!control) RaiseLastError("CreateWindowExW");
        return control;
    };
    // Creation order is the tab order.
    btnSelectHexFile = create(WC_BUTTONW, design::SelectHexFile, WS_TABSTOP | BS_PUSHBUTTON | BS_NOTIFY, 0, IdSelectHexFile);
    editSelectHexFile =
        create(WC_EDITW, design::EditHexFile, WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, IdEditHexFile);
    btnSetVHDLFile = create(WC_BUTTONW, design::SetVHDLFile, WS_TABSTOP | BS_PUSHBUTTON | BS_NOTIFY, 0, IdSetVHDLFile);
    editSetVHDLFile =
        create(WC_EDITW, design::EditVHDLFile, WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, IdEditVHDLFile);
    btnConvert = create(WC_BUTTONW, design::Convert, WS_TABSTOP | BS_PUSHBUTTON | BS_NOTIFY, 0, IdConvert);
    comboMemorySize = create(WC_COMBOBOXW, design::MemorySize,
                             WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, 0,
                             IdMemorySize);
    lbMemorySize = create(WC_STATICW, design::LbMemorySize, SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0, IdLbMemorySize);
    lbResult = create(WC_STATICW, design::LbResult, SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0, IdLbResult);

    // Paths of any length, not the edit control's default limit.
    SendMessageW(editSelectHexFile, EM_SETLIMITTEXT, 0, 0);
    SendMessageW(editSetVHDLFile, EM_SETLIMITTEXT, 0, 0);
    for (const char* item : design::MemorySizeItems)
        SendMessageW(comboMemorySize, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(item).c_str()));
    SendMessageW(comboMemorySize, CB_SETMINVISIBLE, ComboVisibleItems, 0);
    SendMessageW(comboMemorySize, CB_SETCURSEL, 0, 0);
    lastFocus_ = btnSelectHexFile;
}

void TForm1::SizeLabel(HWND label)
{
    // In the font the label holds, which is the one it draws with.
    const auto font = reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0));
    const SIZE extent = TextExtent(label, font, WindowText(label));
    SetWindowPos(label, nullptr, 0, 0, extent.cx, extent.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The label may have drawn its new text already, at its old size.
    InvalidateRect(label, nullptr, TRUE);
}

void TForm1::FitResultLabel()
{
    // The size asked for, or the largest smaller one whose text ends inside
    // the client area.
    const std::wstring text = WindowText(lbResult);
    const int room = Scale(ClientWidth) - Scale(PlaceLbResult.Left);
    const int smallest = FontPixels(SmallestFontPoints, dpi_);
    int pixels = FontPixels(resultFontPoints_, dpi_);
    HFONT font = CreateTahomaPixels(pixels);
    while (pixels > smallest && TextExtent(lbResult, font, text).cx > room) {
        DeleteObject(font);
        font = CreateTahomaPixels(--pixels);
    }
    if (pixels != resultFontPixels_ || !resultFont_.Get()) {
        // The label takes the new font before the old one is deleted.
        SendMessageW(lbResult, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
        resultFont_.Reset(font);
        resultFontPixels_ = pixels;
    } else {
        DeleteObject(font);
    }
    SizeLabel(lbResult);
}

void TForm1::ApplyDpi(UINT dpi, const RECT* suggested)
{
    dpi_ = dpi;
    // The controls take the new fonts before the old ones are deleted.
    HFONT windowFont = CreateTahoma(WindowFontPoints, dpi_);
    for (HWND control : {btnSelectHexFile, editSelectHexFile, btnSetVHDLFile, editSetVHDLFile, btnConvert,
                         comboMemorySize, lbMemorySize})
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(windowFont), FALSE);
    windowFont_.Reset(windowFont);

    const auto place = [this](HWND control, const TPlacement& p, int height) {
        const RECT target{Scale(p.Left), Scale(p.Top), Scale(p.Left) + Scale(p.Width), Scale(p.Top) + height};
        const RECT current = ChildRect(control);
        if (EqualRect(&current, &target)) return;
        SetWindowPos(control, nullptr, target.left, target.top, target.right - target.left, height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    };
    place(btnSelectHexFile, PlaceSelectHexFile, Scale(PlaceSelectHexFile.Height));
    place(editSelectHexFile, PlaceEditHexFile, Scale(PlaceEditHexFile.Height));
    place(btnSetVHDLFile, PlaceSetVHDLFile, Scale(PlaceSetVHDLFile.Height));
    place(editSetVHDLFile, PlaceEditVHDLFile, Scale(PlaceEditVHDLFile.Height));
    place(btnConvert, PlaceConvert, Scale(PlaceConvert.Height));
    // The closed field's height follows the item height; the height given
    // here is that of the field with its dropped-down list.
    SendMessageW(comboMemorySize, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), Scale(ComboItemHeight));
    SendMessageW(comboMemorySize, CB_SETITEMHEIGHT, 0, Scale(ComboItemHeight));
    place(comboMemorySize, PlaceMemorySize,
          Scale(PlaceMemorySize.Height) + ComboVisibleItems * Scale(ComboItemHeight) + 2);
    place(lbMemorySize, PlaceLbMemorySize, Scale(PlaceLbMemorySize.Height));
    place(lbResult, PlaceLbResult, Scale(PlaceLbResult.Height));
    SizeLabel(lbMemorySize);
    resultFontPixels_ = 0; // a font for the new DPI
    FitResultLabel();

    SetClientSize(suggested);
    InvalidateRect(handle_, nullptr, TRUE);
}

void TForm1::SetClientSize(const RECT* suggested)
{
    const RECT frame = WindowRectForClient(Scale(ClientWidth), Scale(ClientHeight), dpi_);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    RECT current{};
    if (!suggested && GetWindowRect(handle_, &current) && current.right - current.left == width &&
        current.bottom - current.top == height)
        return; // made at this size
    if (suggested)
        SetWindowPos(handle_, nullptr, suggested->left, suggested->top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    else
        SetWindowPos(handle_, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm1::ShowFocusedButtonAsDefault()
{
    // With no default button, only the focused button takes the default
    // look: Enter presses it and nothing else.
    const HWND focus = GetFocus();
    for (HWND button : {btnSelectHexFile, btnSetVHDLFile, btnConvert}) {
        const auto style = static_cast<DWORD>(GetWindowLongW(button, GWL_STYLE)) & 0xFFFF;
        const DWORD type = button == focus ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
        // The other style bits (BS_NOTIFY) go along: some versions take
        // all of them from wParam.
        if ((style & BS_TYPEMASK) != type) SendMessageW(button, BM_SETSTYLE, (style & ~BS_TYPEMASK) | type, TRUE);
    }
}

void TForm1::DrawMemorySizeItem(const DRAWITEMSTRUCT& item)
{
    const HDC dc = item.hDC;
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    FillRect(dc, &item.rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    if (static_cast<int>(item.itemID) >= 0) {
        const auto length = SendMessageW(comboMemorySize, CB_GETLBTEXTLEN, item.itemID, 0);
        if (length > 0) {
            std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
            const auto copied =
                SendMessageW(comboMemorySize, CB_GETLBTEXT, item.itemID, reinterpret_cast<LPARAM>(text.data()));
            text.resize(static_cast<std::size_t>(std::max<LRESULT>(copied, 0)));
            const HGDIOBJ oldFont = SelectObject(dc, windowFont_.Get());
            const int oldMode = SetBkMode(dc, TRANSPARENT);
            const COLORREF oldColor = SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
            ExtTextOutW(dc, item.rcItem.left + Scale(ComboTextIndent), item.rcItem.top, ETO_CLIPPED, &item.rcItem,
                        text.c_str(), static_cast<UINT>(text.size()), nullptr);
            SetTextColor(dc, oldColor);
            SetBkMode(dc, oldMode);
            SelectObject(dc, oldFont);
        }
    }
    if (item.itemState & ODS_FOCUS) DrawFocusRect(dc, &item.rcItem);
}

// Handlers: each forwards to the shared logic, which reports what escapes.

void TForm1::btnSelectHexFileClick()
{
    logic_->Run([this] { logic_->btnSelectHexFileClick(); });
}

void TForm1::btnSetVHDLFileClick()
{
    logic_->Run([this] { logic_->btnSetVHDLFileClick(); });
}

void TForm1::FormCreate()
{
    logic_->Run([this] { logic_->FormCreate(); });
}

void TForm1::FormClose()
{
    logic_->Run([this] { logic_->FormClose(); });
}

void TForm1::btnConvertClick()
{
    logic_->Run([this] { logic_->btnConvertClick(); });
}

void TForm1::FormDropFiles(HDROP drop)
{
    static const auto dragQueryFile = SystemFunction<TDragQueryFile>(L"shell32.dll", "DragQueryFileW");
    static const auto dragFinish = SystemFunction<TDragFinish>(L"shell32.dll", "DragFinish");
    if (!dragQueryFile || !dragFinish) return;
    std::vector<std::wstring> wide;
    const UINT count = dragQueryFile(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        const UINT length = dragQueryFile(drop, i, nullptr, 0);
        std::wstring path(static_cast<std::size_t>(length) + 1, L'\0');
        path.resize(dragQueryFile(drop, i, path.data(), length + 1));
        wide.push_back(std::move(path));
    }
    dragFinish(drop);
    logic_->Run([&] {
        std::vector<std::string> paths;
        for (const std::wstring& path : wide) paths.push_back(Narrow(path));
        logic_->FilesDropped(paths);
    });
}

// IFormView

std::string TForm1::HexFileText() const
{
    return Narrow(WindowText(editSelectHexFile));
}

void TForm1::SetHexFileText(const std::string& text)
{
    SetWindowTextW(editSelectHexFile, Widen(text).c_str());
}

std::string TForm1::VhdlFileText() const
{
    return Narrow(WindowText(editSetVHDLFile));
}

void TForm1::SetVhdlFileText(const std::string& text)
{
    SetWindowTextW(editSetVHDLFile, Widen(text).c_str());
}

int TForm1::MemorySizeIndex() const
{
    const auto index = SendMessageW(comboMemorySize, CB_GETCURSEL, 0, 0);
    return index == CB_ERR ? -1 : static_cast<int>(index);
}

void TForm1::SetMemorySizeIndex(int index)
{
    if (index == MemorySizeIndex()) return;
    const int selection = index >= 0 && index < MemorySizeItemCount ? index : -1;
    SendMessageW(comboMemorySize, CB_SETCURSEL, static_cast<WPARAM>(selection), 0);
}

void TForm1::SetResultText(const std::string& text)
{
    SetWindowTextW(lbResult, Widen(text).c_str());
    FitResultLabel();
}

void TForm1::SetResultFontSize(int points)
{
    if (points == resultFontPoints_) return;
    resultFontPoints_ = points;
    FitResultLabel();
}

void TForm1::ShowMessage(const std::string& caption, const std::string& text, app::TMessageIcon icon)
{
    const UINT type = MB_OK | (icon == app::TMessageIcon::Error ? MB_ICONERROR : 0);
    MessageBoxW(handle_, Widen(text).c_str(), Widen(caption).c_str(), type);
}

std::optional<app::TFileDialogResult> TForm1::RunFileDialog(const app::TFileDialogRequest& request)
{
    const TFileDialog& dialog = request.Kind == app::TFileDialogRequest::TKind::Open ? OpenDialogHex : SaveDialogVHDL;
    return dialog.Execute(handle_, request);
}

LRESULT CALLBACK TForm1::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* form = reinterpret_cast<TForm1*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (message == WM_NCCREATE) {
        form = static_cast<TForm1*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        form->handle_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    }
    if (!form) return DefWindowProcW(hwnd, message, wParam, lParam);
    // No exception may cross the system's frames.
    try {
        return form->HandleMessage(message, wParam, lParam);
    } catch (const std::exception& error) {
        form->logic_->ReportError(error.what());
    } catch (...) {
        form->logic_->ReportError("Unknown error");
    }
    return 0;
}

LRESULT TForm1::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        // A window without its controls is of no use: creation fails instead.
        try {
            dpi_ = DpiOf(handle_);
            CreateControls();
            ApplyDpi(dpi_, nullptr);
        } catch (const std::exception&) {
            return -1;
        }
        return 0;

    case WM_DROPFILES:
        FormDropFiles(reinterpret_cast<HDROP>(wParam));
        return 0;

    case WM_DPICHANGED:
        ApplyDpi(HIWORD(wParam), reinterpret_cast<const RECT*>(lParam));
        return 0;

    case WM_MEASUREITEM: {
        auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (item->CtlType != ODT_COMBOBOX) break;
        item->itemHeight = static_cast<UINT>(Scale(ComboItemHeight));
        return TRUE;
    }

    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item->CtlType != ODT_COMBOBOX || item->hwndItem != comboMemorySize) break;
        DrawMemorySizeItem(*item);
        return TRUE;
    }

    case WM_CTLCOLORSTATIC: {
        const HDC dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }

    case WM_COMMAND:
        if (HIWORD(wParam) == BN_SETFOCUS || HIWORD(wParam) == EN_SETFOCUS || HIWORD(wParam) == CBN_SETFOCUS) {
            // Where the focus goes back when the window is activated again:
            // by then the system may already have taken it away.
            lastFocus_ = reinterpret_cast<HWND>(lParam);
            ShowFocusedButtonAsDefault();
            return 0;
        }
        if (HIWORD(wParam) != BN_CLICKED) break;
        switch (LOWORD(wParam)) {
        case IdSelectHexFile: btnSelectHexFileClick(); return 0;
        case IdSetVHDLFile: btnSetVHDLFileClick(); return 0;
        case IdConvert: btnConvertClick(); return 0;
        default: return 0; // IDOK from Enter in a field, IDCANCEL from Escape
        }

    case DM_GETDEFID:
        return 0; // no default button

    case WM_ACTIVATE:
        // The focus comes back to the control that had it.
        if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam)) SetFocus(lastFocus_ ? lastFocus_ : btnSelectHexFile);
        return 0;

    case WM_SETFOCUS:
        SetFocus(lastFocus_ ? lastFocus_ : btnSelectHexFile);
        return 0;

    case WM_CLOSE:
        // Not while a dialog or message box of ours is open over the window.
        if (!IsWindowEnabled(handle_)) return 0;
        // A failed save is reported and never keeps the window open.
        FormClose();
        DestroyWindow(handle_);
        return 0;

    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;

    case WM_NCDESTROY: {
        const HWND hwnd = handle_;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        handle_ = nullptr;
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }

    default:
        break;
    }
    return DefWindowProcW(handle_, message, wParam, lParam);
}

} // namespace romwright::win32
