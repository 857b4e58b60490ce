#pragma once
// The line end this system's own tools write text with: LF.
#include <string_view>

namespace romwright::test {

inline constexpr std::string_view SystemLineEnd = "\n";

} // namespace romwright::test
