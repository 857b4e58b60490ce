#pragma once
// The line end this system's own tools write text with: CR LF.
#include <string_view>

namespace romwright::test {

inline constexpr std::string_view SystemLineEnd = "\r\n";

} // namespace romwright::test
