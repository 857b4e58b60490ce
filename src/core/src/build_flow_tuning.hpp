#pragma once
// The one body of every run, and the build-flow run with a read block that
// only tests change (it decides which lines come in pieces).
#include <cstddef>
#include <string>

#include "romwright/build_flow.hpp"
#include "run_tuning.hpp"

namespace romwright::detail {

// The window's run writes whatever the output holds; a build-flow run leaves
// an output alone whose bytes would not change.
enum class TExistingOutput { Replace, KeepWhenSame };

TRunResult Convert(const std::string& inputPath, const std::string& outputPath, const TConversionOptions& options,
                   const TRunTuning& tuning, TExistingOutput existing);

TRunResult RunBuildConversion(const std::string& inputPath, const std::string& outputPath,
                              const TConversionOptions& options, std::size_t readBlock);

} // namespace romwright::detail
