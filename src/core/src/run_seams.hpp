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

// The run's rule for an address given two values: it stops the run with
// "Address <a> has two values: <v1> and <v2>"; options, the run's
// TConversionOptions or null, add the input address where it differs:
// "Address <a> (input address 0x<i>) has ...".
[[noreturn]] void StopOnTwoValues(const void* options, std::int64_t addr, unsigned had, unsigned given);

} // namespace romwright::detail
