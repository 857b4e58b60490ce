#pragma once
// UTF-8, the core's text, to and from UTF-16, the Windows wide API's: the
// only API that takes every name and shows every character. Defined on
// Windows only.
#include <string>
#include <string_view>

namespace romwright {

std::wstring Widen(std::string_view text);
std::string Narrow(std::wstring_view text);

} // namespace romwright
