/* Looks at the running window from outside, as another program on the same
   desktop can: nothing of it lives in the product.

     window-probe result-fits TITLE FAMILY
         The result line shows its whole text: the label's pixels, from its
         left edge to the client area's right edge, equal the text drawn
         whole in FAMILY at some pixel height, and that text's extent at that
         height stays inside the label and the label inside the client area.
         A font handle cannot cross processes under Wine (WM_GETFONT answers
         0 there), so the size the label draws in is found by drawing.
     window-probe text TITLE CLASS INDEX
         Prints in UTF-8 the text of the child of CLASS that came INDEXth
         (from 0), or the rightmost for -1: "Edit 0" is the HEX file field,
         "ComboBox 0" the memory size shown, "Static -1" the result line.
     window-probe drop TITLE PATH...
         Sends WM_DROPFILES naming PATHs (Windows paths), as the shell does,
         and returns once the window has handled it.

   Exit status 0 when the check holds, 1 when not, 2 on a usage error or when
   the window is missing. */
#ifndef UNICODE
#define UNICODE
#endif
#include <windows.h>
#include <shlobj.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

static HWND FindTopLevel(const wchar_t* title)
{
    for (int i = 0; i < 100; ++i) {
        HWND window = FindWindowW(NULL, title);
        if (window) return window;
        Sleep(100);
    }
    fwprintf(stderr, L"no window titled \"%ls\"\n", title);
    exit(2);
}

/* The child of the class with the given place in creation order, or with the
   rightmost left edge when index is negative. */
static HWND FindChild(HWND parent, const wchar_t* className, int index)
{
    HWND found = NULL;
    LONG bestLeft = LONG_MIN;
    int seen = 0;
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t name[64];
        if (!GetClassNameW(child, name, 64) || _wcsicmp(name, className) != 0) continue;
        if (index >= 0) {
            if (seen++ == index) return child;
            continue;
        }
        RECT rect;
        GetWindowRect(child, &rect);
        if (rect.left > bestLeft) {
            bestLeft = rect.left;
            found = child;
        }
    }
    return found;
}

static wchar_t* TextOf(HWND window)
{
    const LRESULT length = SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
    wchar_t* text = calloc((size_t)length + 1, sizeof *text);
    SendMessageW(window, WM_GETTEXT, (WPARAM)length + 1, (LPARAM)text);
    return text;
}

/* A 32-bit top-down bitmap of width x height, and its pixels. */
typedef struct {
    HDC Dc;
    HBITMAP Bitmap;
    HGDIOBJ Old;
    DWORD* Pixels;
} TCanvas;

static TCanvas NewCanvas(int width, int height)
{
    TCanvas canvas;
    BITMAPINFO info = {0};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    canvas.Dc = CreateCompatibleDC(NULL);
    canvas.Bitmap = CreateDIBSection(canvas.Dc, &info, DIB_RGB_COLORS, (void**)&canvas.Pixels, NULL, 0);
    canvas.Old = SelectObject(canvas.Dc, canvas.Bitmap);
    return canvas;
}

static void FreeCanvas(TCanvas* canvas)
{
    SelectObject(canvas->Dc, canvas->Old);
    DeleteObject(canvas->Bitmap);
    DeleteDC(canvas->Dc);
}

/* Ink: a pixel nearer the text colour than the background. */
static int IsInk(DWORD pixel)
{
    const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    return r * 3 + g * 6 + b < 128 * 10;
}

static HFONT FontOfHeight(const wchar_t* family, int height)
{
    return CreateFontW(-height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, family);
}

static int ResultFits(const wchar_t* title, const wchar_t* family)
{
    HWND window = FindTopLevel(title);
    HWND label = FindChild(window, L"Static", -1);
    if (!label) {
        fwprintf(stderr, L"no result label\n");
        return 2;
    }
    wchar_t* text = TextOf(label);
    const int length = (int)wcslen(text);
    RECT labelRect, client;
    GetWindowRect(label, &labelRect);
    MapWindowPoints(NULL, window, (POINT*)&labelRect, 2);
    GetClientRect(window, &client);
    const int width = client.right - labelRect.left;
    const int height = labelRect.bottom - labelRect.top;
    if (width <= 0 || height <= 0) {
        wprintf(L"the label at %ld..%ld lies outside the client area (%ld wide)\n", labelRect.left,
                labelRect.right, client.right);
        return 1;
    }

    /* What the screen shows from the label's left edge to the client area's
       right edge. */
    TCanvas shown = NewCanvas(width, height);
    POINT origin = {labelRect.left, labelRect.top};
    ClientToScreen(window, &origin);
    HDC screen = GetDC(NULL);
    BitBlt(shown.Dc, 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY);
    ReleaseDC(NULL, screen);

    /* Drawn a good way past the client area, to see what the text would need. */
    const int drawnWidth = width + 400;
    int result = 1;
    int matched = 0;
    TCanvas drawn = NewCanvas(drawnWidth, height);
    for (int fontHeight = 6; fontHeight <= 60 && !matched; ++fontHeight) {
        RECT all = {0, 0, drawnWidth, height};
        FillRect(drawn.Dc, &all, GetStockObject(WHITE_BRUSH));
        HFONT font = FontOfHeight(family, fontHeight);
        HGDIOBJ oldFont = SelectObject(drawn.Dc, font);
        SetBkMode(drawn.Dc, TRANSPARENT);
        SetTextColor(drawn.Dc, RGB(0, 0, 0));
        TextOutW(drawn.Dc, 0, 0, text, length);
        SIZE extent = {0, 0};
        GetTextExtentPoint32W(drawn.Dc, text, length, &extent);
        SelectObject(drawn.Dc, oldFont);
        DeleteObject(font);
        int same = 1;
        int inkBeyond = 0;
        for (int y = 0; same && y < height; ++y)
            for (int x = 0; same && x < drawnWidth; ++x) {
                const int ink = IsInk(drawn.Pixels[y * drawnWidth + x]);
                if (x < width) same = IsInk(shown.Pixels[y * width + x]) == ink;
                else inkBeyond |= ink;
            }
        if (!same) continue;
        matched = 1;
        const LONG labelWidth = labelRect.right - labelRect.left;
        wprintf(L"\"%ls\" at %d px: %ls, extent %ld in a label %ld wide at %ld..%ld, client %ld wide\n", text,
                fontHeight, inkBeyond ? L"cut at the client area's edge" : L"shown whole", extent.cx, labelWidth,
                labelRect.left, labelRect.right, client.right);
        result = !inkBeyond && extent.cx <= labelWidth && labelRect.right <= client.right ? 0 : 1;
    }
    if (!matched)
        wprintf(L"\"%ls\": the label (%ld..%ld, client %ld wide) does not show it in %ls at any size\n", text,
                labelRect.left, labelRect.right, client.right, family);
    FreeCanvas(&drawn);
    FreeCanvas(&shown);
    free(text);
    return result;
}

static int Text(const wchar_t* title, const wchar_t* className, int index)
{
    HWND field = FindChild(FindTopLevel(title), className, index);
    if (!field) return 2;
    wchar_t* text = TextOf(field);
    char utf8[32768 * 3 + 1];
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, (int)sizeof utf8, NULL, NULL);
    free(text);
    if (bytes <= 0) return 2;
    fputs(utf8, stdout);
    fputc('\n', stdout);
    return 0;
}

/* A DROPFILES block: the header, then the paths, each ending in a NUL, then
   one more NUL. Global memory does not cross processes under Wine, so the
   block is written into the window's process, where a fixed block's handle
   is its address; the receiver's DragFinish may refuse to free it. */
static int Drop(const wchar_t* title, int count, wchar_t** paths)
{
    HWND window = FindTopLevel(title);
    size_t chars = 1;
    for (int i = 0; i < count; ++i) chars += wcslen(paths[i]) + 1;
    const size_t size = sizeof(DROPFILES) + chars * sizeof(wchar_t);
    DROPFILES* drop = calloc(1, size);
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    wchar_t* next = (wchar_t*)(drop + 1);
    for (int i = 0; i < count; ++i) {
        wcscpy(next, paths[i]);
        next += wcslen(paths[i]) + 1;
    }
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, processId);
    void* remote = process ? VirtualAllocEx(process, NULL, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE) : NULL;
    const int written = remote && WriteProcessMemory(process, remote, drop, size, NULL);
    free(drop);
    if (process) CloseHandle(process);
    if (!written) {
        fwprintf(stderr, L"cannot write the drop into the window's process\n");
        return 2;
    }
    DWORD_PTR answer = 0;
    return SendMessageTimeoutW(window, WM_DROPFILES, (WPARAM)remote, 0, SMTO_NORMAL, 60000, &answer) ? 0 : 1;
}

int wmain(int argc, wchar_t** argv)
{
    if (argc == 4 && wcscmp(argv[1], L"result-fits") == 0) return ResultFits(argv[2], argv[3]);
    if (argc == 5 && wcscmp(argv[1], L"text") == 0) return Text(argv[2], argv[3], _wtoi(argv[4]));
    if (argc >= 4 && wcscmp(argv[1], L"drop") == 0) return Drop(argv[2], argc - 3, argv + 3);
    fwprintf(stderr, L"usage: window-probe result-fits TITLE FAMILY | text TITLE CLASS INDEX | drop TITLE PATH...\n");
    return 2;
}
