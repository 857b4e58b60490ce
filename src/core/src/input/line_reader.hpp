#pragma once
// Reading an input as lines: the one place that knows how lines end.
//
// LF ends a line, and so does CR LF; every CR is dropped, so a lone CR does
// not end the line. A UTF-8 byte order mark at the input's start is dropped. Ctrl-Z (26) ends the line and the input. A line holding
// a NUL byte ends the reading with "The file "<path>" is not 8-bit text: it
// holds NUL bytes": no HEX text holds NUL, UTF-16 and binary files do. The
// first problem in input order decides, a NUL or an error the sink throws
// for an earlier line, and where the read blocks end never changes which.
//
// Lines are not counted: a reading that fails leaves the place it failed at
// in the error (EInputError), and the run counts the lines before it then,
// once (LineOfOffset).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "input/source.hpp"
#include "romwright/errors.hpp"

namespace romwright {

// A problem in what the input holds, what() as the user sees it, and where
// it stands: a sink throws it for the line it is handed, and the line reader
// places it. The line of an offset is 1 + the LFs before it (LineOfOffset).
class EInputError : public ERomwrightError {
public:
    enum class TWhere {
        ThisLine,    // the line being handed out, until the line reader places it
        Offset,      // the line that holds the byte at offset At
        BeforeLines, // before the first line: the end of an input of none
    };
    explicit EInputError(const std::string& what) : ERomwrightError(what) {}
    // A strict reading's problem with a record, which a run shows as
    // "line <N>: <problem>".
    static EInputError OfRecord(const std::string& problem)
    {
        EInputError error(problem);
        error.Numbered = true;
        return error;
    }

    TWhere Where = TWhere::ThisLine;
    std::uint64_t At = 0;
    bool Numbered = false;
    // A lenient reading's field that is no number: the characters of the
    // line, counted from 0, where the field begins and where it must end
    // (npos for data pairs, which run up to the checksum), so that a run can
    // name the character at fault (FieldProblem).
    std::size_t FieldFrom = std::string::npos;
    std::size_t FieldTo = std::string::npos;
    // Where the data went: below the base, or an address given two values;
    // a run may then point at the options that move addresses.
    bool AboutAddresses = false;
    // The input holds NUL bytes: no text at all.
    bool NotText = false;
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
    // After the last line, once no line failed; a problem thrown here stands
    // in the last line.
    virtual void EndInput() {}

protected:
    ~TLineSink() = default;
};

// Hands every line of the input to sink, in order, reading through block
// (the source's sequential reading). The source's name is the one of the
// NUL message. An error thrown by the sink
// while a line is handed out in pieces waits for that line's end, since a
// NUL later in the line takes its place. Every ERomwrightError leaves as a
// placed EInputError: the sink's, the NUL's and the read's.
void ReadLines(TInputSource& source, std::span<char> block, TLineSink& sink);

// The line that holds the byte at offset at of the input: 1 + the LFs
// before it, counted through block. 0 when the input ends before it.
// With start, also the offset the line begins at.
std::uint64_t LineOfOffset(const TInputSource& source, std::uint64_t at, std::span<char> block,
                           std::uint64_t* start = nullptr);

// The first character of the line that begins at offset start, as the line
// reader hands it out (CRs dropped), for which stop(index, c) is true, index
// counting from 0; Found false when the line ends first, Length then its
// characters less the blanks and tabs at its end. Reads through block.
struct TLineStop {
    bool Found = false;
    std::size_t Index = 0;
    char Char = 0;
    std::size_t Length = 0;
};
TLineStop ScanLine(const TInputSource& source, std::uint64_t start, std::span<char> block,
                   const std::function<bool(std::size_t index, char c)>& stop);

} // namespace romwright
