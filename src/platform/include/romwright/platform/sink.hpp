#pragma once
#include <functional>
#include <string_view>

namespace romwright {

// Receives a file's bytes piece by piece.
using TWriteChunk = std::function<void(std::string_view)>;

} // namespace romwright
