#pragma once
// A function of a Windows system DLL, looked up when first needed rather
// than imported: every DLL a program imports is loaded before it starts,
// and under Wine shell32, ole32 and comdlg32 make a window's start markedly
// slower. Also for functions that older Windows versions lack. Windows only.
#include <windows.h>

namespace romwright {

// Null when the DLL or the function is missing. The DLL stays loaded.
template <class TFunction>
TFunction SystemFunction(const wchar_t* dll, const char* name)
{
    HMODULE module = ::GetModuleHandleW(dll);
    if (!module) module = ::LoadLibraryExW(dll, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!module) return nullptr;
    return reinterpret_cast<TFunction>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

} // namespace romwright
