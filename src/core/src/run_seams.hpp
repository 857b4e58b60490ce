#pragma once
// What only tests change in a run: the read block, whose size decides which
// lines come in pieces, and a step between the input's existence test and
// its opening, where the input can be made to vanish.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "romwright/conversion.hpp"

namespace romwright::detail {

struct TRunTuning {
    std::size_t ReadBlock = 256 * 1024;
    std::function<void()> AfterExistenceTest;
};

TRunResult RunConversion(const std::string& inputPath, const std::string& outputPath,
                         const TConversionOptions& options, const TRunTuning& tuning);

} // namespace romwright::detail
