// A Windows console is written in UTF-16, the only way it shows every
// character; files and pipes get the UTF-8 bytes.
#include "romwright/platform/console.hpp"

#include <io.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include <windows.h>

#include "romwright/platform/wide_text.hpp"

namespace romwright {

void WriteConsoleText(std::FILE* stream, std::string_view text)
{
    const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || !::GetConsoleMode(handle, &mode)) {
        std::fwrite(text.data(), 1, text.size(), stream);
        return;
    }
    std::fflush(stream);
    const std::wstring wide = Widen(text);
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

const char* SystemHelpSwitch() { return "/?"; }

} // namespace romwright
