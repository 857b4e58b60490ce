#include "romwright/conversion.hpp"

#include <string>

#include "romwright/build_flow.hpp"
#include "romwright/platform.hpp"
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
    const std::string name = FinalPathComponent(outputPath);
    // Characters, not bytes: a file name typed in UTF-8 must lose whole
    // characters. A byte that starts no well-formed sequence (a Latin-1 name)
    // counts as one character of its own.
    const auto nextCharacter = [&name](std::size_t i) {
        const auto byte = [&name](std::size_t k) { return static_cast<unsigned char>(name[k]); };
        const unsigned lead = byte(i);
        const std::size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 && lead <= 0xEF ? 3
                                   : lead >= 0xC2 && lead <= 0xDF                                   ? 2
                                                                                                    : 1;
        if (length == 1 || i + length > name.size()) return i + 1;
        // The lead byte narrows the second byte's range: no overlong forms, no surrogates.
        const unsigned second = byte(i + 1);
        const bool secondOk = lead == 0xE0   ? second >= 0xA0 && second <= 0xBF
                              : lead == 0xED ? second >= 0x80 && second <= 0x9F
                              : lead == 0xF0 ? second >= 0x90 && second <= 0xBF
                              : lead == 0xF4 ? second >= 0x80 && second <= 0x8F
                                             : (second & 0xC0) == 0x80;
        if (!secondOk) return i + 1;
        for (std::size_t k = 2; k < length; ++k)
            if ((byte(i + k) & 0xC0) != 0x80) return i + 1;
        return i + length;
    };
    std::size_t characters = 0;
    for (std::size_t i = 0; i < name.size(); i = nextCharacter(i)) ++characters;
    if (characters <= 4) return {};
    std::size_t end = 0;
    for (std::size_t kept = 0; kept < characters - 4; ++kept) end = nextCharacter(end);
    return name.substr(0, end);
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
