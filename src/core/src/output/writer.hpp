#pragma once
// The output formats a run can write, each one file that defines a
// TWriterEntry; the list of them is in writers.cpp. A writer checks the name
// its text gives the design, tells the text's size without making it, and
// writes it in pieces.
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
    // The text's size in bytes.
    virtual std::size_t Size() const = 0;
    // The text, handed to write in pieces of the buffer's size, the last one
    // shorter; no more pieces once *enough turns true (enough may be null).
    virtual void Write(const TWriteChunk& write, std::span<char> buffer, const bool* enough) const = 0;
};

struct TWriterEntry {
    const char* Format; // as the options name it
    const char* Style;
    // Whether name can stand as the design's name in this format.
    bool (*AcceptsName)(std::string_view name);
    // The writer of image: both must outlive it.
    std::unique_ptr<TRomWriter> (*Make)(const TRomImage& image, const TWriterSetup& setup);
    // The design's name when the options give none; null: the output file's
    // name less its last four characters.
    std::string (*NameFromPath)(const std::string& outputPath) = nullptr;
    // A second file the text loads, written first beside the output: the
    // output's path less its extension plus TwinSuffix, in TwinFormat (a
    // format without styles). Null for none.
    const char* TwinFormat = nullptr;
    const char* TwinSuffix = nullptr;
    // What the design's name names, in which language, for the message that
    // refuses it.
    const char* Unit = "Entity";
    const char* Language = "VHDL";
};

// A memory file names no design: any name will do.
inline bool AcceptsAnyName(std::string_view) { return true; }

// Make for a writer class constructed from the image and the setup.
template <class TWriter>
std::unique_ptr<TRomWriter> MakeWriter(const TRomImage& image, const TWriterSetup& setup)
{
    return std::make_unique<TWriter>(image, setup);
}

// The writer of format in style, or nullptr.
const TWriterEntry* FindWriter(std::string_view format, std::string_view style);

} // namespace romwright
