/*
 * Words the faults of record lines as plain strings; ThrowNotAnInteger alone throws. It stores a
 * field's bounds in the error, and FieldProblem, given such bounds and the line's offset, rereads
 * the line to name the fault. Indexes count from 0, the positions in messages from 1.
 */
#include "input/record_rules.hpp"

#include "input/line_reader.hpp"

#include "romwright/errors.hpp"
#include "romwright/text.hpp"

namespace romwright {

void ThrowNotAnInteger(std::string_view field, std::size_t from, std::size_t to)
{
    std::string text = "''$";
    text += field;
    text += "'' is not a valid integer value";
    // Where keeps its default, ThisLine, so the line reader fills in the place.
    EInputError error(text);
    error.FieldFrom = from;
    error.FieldTo = to;
    throw error;
}

std::string LineProblemText(std::uint64_t number, const std::string& problem)
{
    return "line " + std::to_string(number) + ": " + problem;
}

// Only the low eight bits show: 0x1A3 gives "A3".
std::string Hex2(unsigned value) { return {HexDigits[(value >> 4) & 0xF], HexDigits[value & 0xF]}; }

std::string Shown(char c)
{
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7F) return std::string("'") + c + "'";
    return "byte 0x" + Hex2(u);
}

std::string NonHexDigitProblem(std::string_view line, std::size_t from)
{
    for (std::size_t i = from; i < line.size(); ++i)
        if (HexDigitValue(line[i]) > 15)
            return Shown(line[i]) + " at position " + std::to_string(i + 1) + " is not a hexadecimal digit";
    return {};
}

std::string ChecksumProblem(unsigned given, unsigned needed)
{
    return "checksum " + Hex2(given) + " does not add up (" + Hex2(needed) + " would)";
}

std::string TooShortProblem(std::size_t characters, std::size_t least)
{
    return "too short for a record (" + std::to_string(characters) + " characters, at least " +
           std::to_string(least) + ")";
}

std::string FieldProblem(const TInputSource& source, std::uint64_t lineStart, std::size_t from, std::size_t to,
                         std::span<char> block)
{
    try {
        // Reaching index to ends the scan too, since the field is then whole. With from 3 and to
        // 7, a 'G' at index 5 is reported as position 6, while a line ending after five
        // hexadecimal digits is too short: 5 characters, at least 7.
        const TLineStop stop = ScanLine(source, lineStart, block, [&](std::size_t index, char c) {
            return index >= from && (index >= to || HexDigitValue(c) > 15);
        });
        if (stop.Found && stop.Index < to)
            return Shown(stop.Char) + " at position " + std::to_string(stop.Index + 1) + " is not a hexadecimal digit";
        // With to at npos there is no least length to name.
        if (!stop.Found && to != std::string::npos) return TooShortProblem(stop.Length, to);
    } catch (const ERomwrightError&) {
    }
    return {};
}

} // namespace romwright
