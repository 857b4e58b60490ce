#pragma once
// What the readings of record formats (Intel HEX, S-records) say alike, so
// that the user meets one text for one fault whichever format the input is.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "input/source.hpp"

namespace romwright {

// A field that is no hexadecimal number: "''$<field>'' is not a valid integer
// value", an EInputError that keeps where the field stands in its line: from
// the character from on, to end before to (npos: no end of its own).
[[noreturn]] void ThrowNotAnInteger(std::string_view field, std::size_t from, std::size_t to);

// How a run shows a strict reading's problem: "line <number>: <problem>".
std::string LineProblemText(std::uint64_t number, const std::string& problem);

// A byte as two hexadecimal digits, upper case.
std::string Hex2(unsigned value);

// A character as a message shows it: printable ASCII in quotes, else its code.
std::string Shown(char c);

// What a strict reading says of a line: the first character from index from
// on that is no hexadecimal digit ("'Z' at position 15 is not a hexadecimal
// digit"), or an empty text when there is none;
std::string NonHexDigitProblem(std::string_view line, std::size_t from);
// a checksum byte that is not the one the record's bytes need;
std::string ChecksumProblem(unsigned given, unsigned needed);
// a line shorter than its record's fields.
std::string TooShortProblem(std::size_t characters, std::size_t least);
// A lenient reading's field that is no number, in the strict reading's
// words: the first character from the field's start (from) on that is no
// hexadecimal digit, found in the line that begins at offset lineStart of
// source, or a line too short for a field ending at to. Empty when the line
// cannot be read again or shows neither.
std::string FieldProblem(const TInputSource& source, std::uint64_t lineStart, std::size_t from, std::size_t to,
                         std::span<char> block);

inline constexpr char EmptyLineProblem[] = "empty line, not a record";
inline constexpr char OddDigitsProblem[] = "odd number of hexadecimal digits";
inline constexpr char TooLongProblem[] = "too long for a record";

} // namespace romwright
