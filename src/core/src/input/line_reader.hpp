#pragma once
// Reading an input as lines: the one place that knows how lines end.
//
// LF ends a line, and so does CR LF; every CR is dropped, so a lone CR does
// not end the line. Ctrl-Z (26) ends the line and the input. A line holding
// a NUL byte ends the reading with "The file "<path>" is not 8-bit text: it
// holds NUL bytes": no HEX text holds NUL, UTF-16 and binary files do. The
// first problem in input order decides, a NUL or an error the sink throws
// for an earlier line, and where the read blocks end never changes which.
//
// Lines are not counted: a reading that fails leaves the place it failed at
// in the error (EInputError), and the run counts the lines before it then.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "input/source.hpp"
#include "romwright/errors.hpp"

namespace romwright {

// A problem in what the input holds, what() as the user sees it. At is the
// offset of a byte in the line that holds the problem (the line ends with
// its LF), once the line reader knows it; the line is then 1 + the LFs
// before it. A strict reading's problem also carries its text without the
// "line N: " (Problem) and the line the reading counted (Line), for where
// no offset is known (at the input's end).
class EInputError : public ERomwrightError {
public:
    explicit EInputError(const std::string& what, std::optional<std::uint64_t> at = std::nullopt)
        : ERomwrightError(what), At(at)
    {
    }
    EInputError(const std::string& what, std::string problem, std::uint64_t line)
        : ERomwrightError(what), Problem(std::move(problem)), Line(line)
    {
    }
    std::optional<std::uint64_t> At;
    std::string Problem;
    std::uint64_t Line = 0;
};

// What the lines are handed to: a line that fits in the read block comes
// whole (Line); a longer one comes in pieces (BeginPieces, Piece for each,
// EndPieces), so no line costs more memory than the block. A sink takes a line
// of blanks and tabs only as it takes an empty one: a run of such lines may
// come as one empty line, which keeps inputs of nothing but line ends as fast
// as inputs of records.
class TLineSink {
public:
    virtual void Line(std::string_view line) = 0;
    virtual void BeginPieces() = 0;
    virtual void Piece(std::string_view piece) = 0;
    virtual void EndPieces() = 0;
    // Whether the rest of the line in pieces can change nothing, so it need
    // only be passed over.
    virtual bool SkipsRest() const = 0;

protected:
    ~TLineSink() = default;
};

// Hands every line of the input to sink, in order, reading through block
// (the source's sequential reading). The source's name is the one of the
// NUL message. An error thrown by the sink
// while a line is handed out in pieces waits for that line's end, since a
// NUL later in the line takes its place. Every ERomwrightError leaves as an
// EInputError with At set: the sink's, the NUL's and the read's.
void ReadLines(TInputSource& source, std::span<char> block, TLineSink& sink);

} // namespace romwright
