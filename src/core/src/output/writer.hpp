#pragma once
// The output formats a run can write, each one file that defines a
// TWriterEntry; the list of them is in writers.cpp. A writer writes its text
// in pieces; its entry names the design's naming rule and a second file.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "romwright/platform/sink.hpp"

namespace romwright {

class TRomImage;

// The ROM a writer describes: Depth words of WordBytes bytes, word k made of
// the image's bytes k * WordBytes .. k * WordBytes + WordBytes - 1.
struct TWriterSetup {
    std::string_view EntityName; // the design unit's name, checked by AcceptsName
    int AddrSize;                // address bits the memory decodes: Depth <= 2^AddrSize
    unsigned Fill;               // the byte of every address the image holds none for
    std::uint64_t Depth = std::uint64_t{1} << AddrSize;
    int WordBytes = 1;
    bool BigEndian = false;      // the word's byte at its lowest address is its most significant
    bool SkipFill = false;       // an image writer may leave out runs of the fill byte
    // A writer with a twin: the twin's file name, without its folder, as the
    // text refers to it.
    std::string_view TwinName = {};
    // The Addr port's width: 16 bits while that addresses every word.
    int AddrPortBits() const { return AddrSize > 16 ? AddrSize : 16; }
    int WordBits() const { return 8 * WordBytes; }
};

class TRomWriter {
public:
    virtual ~TRomWriter() = default;
    // The text, handed to write in pieces of the buffer's size, the last one
    // shorter; no more pieces once *enough turns true (enough may be null).
    virtual void Write(const TWriteChunk& write, std::span<char> buffer, const bool* enough) const = 0;
};

// How a format names its design: the rule a name must meet, the name an
// output file's path gives, and what the refusal calls it.
struct TNamingRule {
    // Why name will not do, to follow it ("is a reserved word in VHDL"); null
    // when it will.
    const char* (*Problem)(std::string_view name);
    std::string (*FromPath)(const std::string& outputPath);
    const char* Unit;     // "Entity"
    const char* Language; // "VHDL"
    bool Accepts(std::string_view name) const { return Problem(name) == nullptr; }
};

struct TWriterEntry {
    const char* Format; // as the options name it
    const char* Style;  // "" for a format without styles
    // The writer of image: both must outlive it.
    std::unique_ptr<TRomWriter> (*Make)(const TRomImage& image, const TWriterSetup& setup);
    // The output extensions that choose this format when none is named, each
    // with its dot, blank between: ".vhd .vhdl". Only a format's first entry
    // (its default style) needs them; null for none.
    const char* Extensions = nullptr;
    // Null for a memory file: it names no design.
    const TNamingRule* Naming = nullptr;
    // A second file the text loads, written first beside the output: the
    // output's path less its extension plus TwinSuffix. Null for none.
    const TWriterEntry* Twin = nullptr;
    const char* TwinSuffix = nullptr;
    // Honours the setup's SkipFill: an image format that names its addresses.
    bool SkipsFill = false;
    // Writes the image's bytes in address order, words or not: no byte order.
    bool WritesBytes = false;
};

// Make for a writer class constructed from the image and the setup.
template <class TWriter>
std::unique_ptr<TRomWriter> MakeWriter(const TRomImage& image, const TWriterSetup& setup)
{
    return std::make_unique<TWriter>(image, setup);
}

// The writer of format in style, or nullptr.
const TWriterEntry* FindWriter(std::string_view format, std::string_view style);

} // namespace romwright
