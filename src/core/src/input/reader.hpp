#pragma once
// The input formats a run can read, each a function that fills a ROM image
// from the input's bytes; the list of them is in readers.cpp.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "input/line_reader.hpp"
#include "input/source.hpp"

namespace romwright {

class TRomImage;

// What a build flow asks of the reading; every reader honours what applies.
struct TReadOptions {
    std::uint32_t Base = 0; // the input address that is ROM address 0
    bool Extended = false;  // honour extended address records
    bool Strict = false;    // every line a well-formed record
    std::uint32_t Load = 0; // binary input: the input address of its first byte
    // Where a reader tells of what it reads but doubts, or null.
    std::vector<std::string>* Warnings = nullptr;
    // Bytes below the base are left to the image, which leaves them out,
    // instead of refused.
    bool Crop = false;
    // Where a reader tells what it passed over that would have moved the
    // data ("extended linear address records (04)"), or null.
    std::string* PassedOver = nullptr;
};

// Reads the input into image, its sequential reads through block; throws
// ERomwrightError with the text the user sees.
using TReadRom = void (*)(TInputSource& source, std::span<char> block, TRomImage& image, const TReadOptions& options);

struct TReaderEntry {
    const char* Format; // as the options name it
    TReadRom Read;
    bool TakesLoadAddress = false; // no addresses of its own: they start at the load address
    // What an input that gives no data byte lacks, as the command line says it.
    const char* NoData = "no data";
};

// The reader of format, or nullptr.
const TReaderEntry* FindReader(std::string_view format);

// The reader of an input whose first bytes are head, when they tell: an
// ELF's magic, or 'S' and a digit after any blank lines; else nullptr.
const TReaderEntry* DetectReader(std::string_view head);

// The input format the first bytes suggest: DetectReader's, "ihex" for a
// ':' after any blank lines, "binary" for control characters no text
// holds; empty for other text.
std::string FormatOfHead(std::string_view head);

// As many first bytes as detection looks at.
inline constexpr std::size_t DetectedHead = 256;

} // namespace romwright
