// The Windows side of romwright-cli: arguments arrive in UTF-16 whatever the
// ANSI code page, and a console is written in UTF-16; files and pipes get
// the UTF-8 bytes.
#include <io.h>

#include <algorithm>
#include <string>
#include <vector>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "console.hpp"
#include "romwright/wide_text.hpp"

namespace romwright::cli {

void Write(std::FILE* stream, std::string_view text)
{
    const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || !::GetConsoleMode(handle, &mode)) {
        std::fwrite(text.data(), 1, text.size(), stream);
        return;
    }
    std::fflush(stream);
    const std::wstring wide = romwright::Widen(text);
    const wchar_t* p = wide.data();
    std::size_t left = wide.size();
    while (left > 0) {
        DWORD written = 0;
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(left, 16 * 1024));
        if (!::WriteConsoleW(handle, p, wanted, &written, nullptr) || written == 0) return;
        p += written;
        left -= written;
    }
}

} // namespace romwright::cli

#ifdef __MINGW32__
extern "C" int wmain(int argc, wchar_t** argv); // -municode's entry
#endif

int wmain(int argc, wchar_t** argv)
{
    std::vector<std::string> args;
    args.reserve(static_cast<std::size_t>(argc));
    for (int i = 0; i < argc; ++i) args.push_back(romwright::Narrow(argv[i]));
    std::vector<char*> pointers;
    for (auto& arg : args) pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    return romwright::cli::Run(argc, pointers.data());
}
