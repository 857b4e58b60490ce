#pragma once
// A conversion run with the choices a build flow needs: the VHDL style, an
// address model (a base address and extended address records), a fill value,
// a memory size taken from the data, strict record checks and an explicit
// entity name. With the default options the text written is the plain run's,
// byte for byte.
//
// An output whose bytes would not change is not written at all, so its
// modification time stays and make or ninja rebuild nothing that depends on
// it; the result is Written all the same.
#include <cstdint>
#include <optional>
#include <string>

#include "romwright/conversion.hpp"

namespace romwright {

enum class TVhdlStyle {
    Case, // one case branch per byte, tri-state output: the window's form
    Sync, // a constant array read on the clock edge: block RAM
};

struct TConversionOptions {
    int MemorySizeIndex = 0; // as RunConversion's
    bool AutoSize = false;   // the smallest of the nine sizes that holds the data
    TVhdlStyle Style = TVhdlStyle::Case;
    std::uint32_t Base = 0;  // the input address that is ROM address 0
    bool Extended = false;   // honour extended segment and linear address records
    int Fill = 0;            // 0 to 255: the value where the input has none
    bool Strict = false;     // every line a well-formed record, else "line N: ..."
    std::optional<std::string> EntityName; // instead of the output file's name
};

// Never throws for anything the input, the paths or the file system can do.
TRunResult RunBuildConversion(const std::string& inputPath, const std::string& outputPath,
                              const TConversionOptions& options);

} // namespace romwright
