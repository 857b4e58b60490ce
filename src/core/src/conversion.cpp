#include "romwright/conversion.hpp"

#include <string>

#include "romwright/build_flow.hpp"
#include "romwright/platform/files.hpp"
#include "romwright/text.hpp"
#include "build_flow_tuning.hpp"
#include "run_tuning.hpp"

namespace romwright {

TMemorySize MemorySizeFromIndex(int memorySizeIndex)
{
    const int i = memorySizeIndex < 0 ? 0 : (memorySizeIndex > 8 ? 8 : memorySizeIndex);
    return {7 + i, 128 << i};
}

std::string ExtractEntityName(const std::string& outputPath)
{
    // Characters, not bytes: a file name typed in UTF-8 must lose whole characters.
    return std::string(Utf8DropLast(FinalPathComponent(outputPath), 4));
}

TRunResult RunConversion(const std::string& inputPath, const std::string& outputPath, int memorySizeIndex)
{
    return detail::RunConversion(inputPath, outputPath, memorySizeIndex, detail::TRunTuning{});
}

TRunResult detail::RunConversion(const std::string& inputPath, const std::string& outputPath, int memorySizeIndex,
                                 const TRunTuning& tuning)
{
    TConversionOptions options;
    options.MemorySizeIndex = memorySizeIndex;
    return Convert(inputPath, outputPath, options, tuning, TExistingOutput::Replace);
}

} // namespace romwright
