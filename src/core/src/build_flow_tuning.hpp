#pragma once
// The read block of a build-flow run, which only tests change: it decides
// which lines come in pieces.
#include <cstddef>
#include <string>

#include "romwright/build_flow.hpp"

namespace romwright::detail {

TRunResult RunBuildConversion(const std::string& inputPath, const std::string& outputPath,
                              const TConversionOptions& options, std::size_t readBlock);

} // namespace romwright::detail
