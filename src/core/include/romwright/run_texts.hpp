#pragma once
// The texts a conversion run shows, for every kind of run: the windows
// measure their result line with the same texts.
#include <cstdint>
#include <string>
#include <vector>

#include "romwright/text.hpp"

namespace romwright {

inline std::string QuotedText(const std::string& text) { return "\"" + text + "\""; }

inline std::string MissingInputText(const std::string& inputPath)
{
    return "The file " + QuotedText(inputPath) + " not exists. Select the valid file name, please.";
}

// what: the name to choose again, "output file name" or "entity name";
// unit and language: what the name names ("Entity", "VHDL").
inline std::string BadEntityNameText(const std::string& entityName, const char* what, const char* unit = "Entity",
                                     const char* language = "VHDL")
{
    return std::string(unit) + " name " + QuotedText(entityName) + " is not a valid " + language +
           " identifier. Choose another " + what + ".";
}

inline std::string OutputIsInputText(const std::string& outputPath)
{
    return "The output file " + QuotedText(outputPath) + " is the input file. Choose another output file name.";
}

// An address in decimal, past 0xFFFF with its hexadecimal beside it:
// "70000 (0x11170)", where a four-digit one is easily read either way.
inline std::string AddressText(std::int64_t addr)
{
    std::string text = std::to_string(addr);
    if (addr > 0xFFFF) text += " (0x" + HexText(static_cast<std::uint64_t>(addr)) + ")";
    return text;
}

// Only the command line names a memory of one byte, and asks for hex.
inline std::string TooSmallText(std::uint64_t memorySizeBytes, std::int64_t maxAddr, bool hex = false)
{
    return "Memory size " + std::to_string(memorySizeBytes) + (memorySizeBytes == 1 ? " byte" : " bytes") +
           " is too small. Max addr is " + (hex ? AddressText(maxAddr) : std::to_string(maxAddr)) + ".";
}

// The window's "(dec)" stays; the command line's hex says the base itself.
inline std::string DoneText(std::int64_t maxAddr, std::uint64_t memorySizeBytes, bool hex = false)
{
    return "Done! Max used addr is " +
           (hex && maxAddr > 0xFFFF ? AddressText(maxAddr) : std::to_string(maxAddr) + " (dec)") +
           ", memory size is " + std::to_string(memorySizeBytes) + " bytes.";
}

inline constexpr char NoOutputText[] = "No output file was named. Choose an output file name.";

// A writer's second file would be written over its output.
inline std::string TwinIsOutputText(const std::string& twinPath)
{
    return "The memory file " + QuotedText(twinPath) + " would be the output file. Choose another output file name.";
}

// A writer's second file would be written over an input.
inline std::string TwinIsInputText(const std::string& twinPath)
{
    return "The memory file " + QuotedText(twinPath) + " is the input file. Choose another output file name.";
}

// A writer that writes a second file beside its output, asked to write to
// standard output.
inline constexpr char TwinToStandardOutputText[] =
    "This format and style write a second file beside the output, so they cannot write to standard output.";

// A cropping run that left out every byte: a ROM of fill alone.
inline std::string AllLeftOutText(std::uint64_t count)
{
    return "No data falls within the ROM: " + (count == 1 ? std::string("the 1 byte") : "all " + std::to_string(count) + " bytes") +
           " of the input lie outside it.";
}

// Added to DoneText for a cropping run: the bytes outside the ROM it left out.
inline std::string LeftOutText(std::uint64_t count)
{
    return " " + std::to_string(count) + (count == 1 ? " byte" : " bytes") + " outside the ROM " +
           (count == 1 ? "was" : "were") + " left out.";
}

// Added to DoneText when a second file was written beside the output.
inline std::string TwinWrittenText(const std::string& twinPath) { return " Memory file: " + QuotedText(twinPath) + "."; }

// Lanes and banks a run cannot make.
inline std::string LanesProblemText(int lanes, int wordBits)
{
    return "Words of " + std::to_string(wordBits) + " bits cannot be split into " + std::to_string(lanes) +
           " lanes. Choose 2, 4 or 8 lanes of at least a byte each.";
}
inline std::string BanksProblemText(int banks, std::uint64_t depth)
{
    return "A memory of " + std::to_string(depth) + " words cannot be split into " + std::to_string(banks) +
           " banks of equal depth.";
}
inline constexpr char PartsToStandardOutputText[] =
    "Lanes and banks write several files, so they cannot write to standard output.";

// Added to DoneText when a run wrote several parts: label "Parts", or
// "Memory files" for their second files.
inline std::string PathsWrittenText(const char* label, const std::vector<std::string>& paths)
{
    std::string text = std::string(" ") + label + ":";
    for (std::size_t i = 0; i < paths.size(); ++i) text += (i ? ", " : " ") + QuotedText(paths[i]);
    return text + ".";
}

inline std::string CannotCreateText(const std::string& outputPath) { return "Cannot create file " + QuotedText(outputPath); }

inline constexpr char StreamWriteErrorText[] = "Stream write error";
inline constexpr char OutOfMemoryText[] = "Out of memory";

} // namespace romwright
