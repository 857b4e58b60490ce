#pragma once
// Decoding of Intel HEX lines into a ROM image.
//
// Only data records (type "00" at positions 8-9) are used, by fixed character
// positions; start code, byte count and checksum are not looked at. Blanks and
// tabs at the end of a line are not part of the record. The pairs from
// position 10 on are data as long as two more characters follow them.
//
// Error contract: a field that is not hexadecimal throws ERomwrightError with
// "''$<field>'' is not a valid integer value"; the image throws for an
// address given two values. Bytes put before the error stay in the image;
// the run discards it.
#include <cstdint>
#include <string>
#include <string_view>

#include "romwright/line_reader.hpp"
#include "romwright/rom_image.hpp"

namespace romwright {

// One engine for both ways a line comes: ParseHexLine is a line fed in one
// piece. However long the line, the engine holds at most three characters
// and a count of blanks.
class THexDecoder final : public TLineSink {
public:
    explicit THexDecoder(TRomImage& image) : image_(image) {}

    // Decodes one whole line (line end removed). Returns 0 for a data record,
    // -1 for any other line, which changes nothing.
    int ParseHexLine(std::string_view line);

    // The same for a line that comes in pieces: BeginLine, FeedLine for
    // every piece, then EndLine for the line's result.
    void BeginLine()
    {
        phase_ = TPhase::Header;
        headSize_ = 0;
        heldSize_ = 0;
        blanks_ = 0;
    }
    void FeedLine(std::string_view piece);
    // What is still held then is the checksum, or trailing blanks.
    int EndLine() const { return phase_ == TPhase::Data ? 0 : -1; }

    // The address of the next byte of the current record.
    std::int64_t CurrentAddr() const { return currentAddr_; }

    // Build flows: the upper address bits that extended address records set,
    // and the input address that is ROM address 0. Data below the base
    // throws "Address <a> (0x<a>) is below the base address <b> (0x<b>)".
    void SetUpperAddress(std::int64_t upper)
    {
        upper_ = upper;
        offset_ = upper_ - base_;
    }
    void SetBase(std::int64_t base)
    {
        base_ = base;
        offset_ = upper_ - base_;
    }

    // TLineSink
    void Line(std::string_view line) override;
    void BeginPieces() override { BeginLine(); }
    void Piece(std::string_view piece) override { FeedLine(piece); }
    void EndPieces() override { EndLine(); }
    bool SkipsRest() const override { return phase_ == TPhase::Skip; }

private:
    bool SixteenByteRecord(std::string_view line);
    int ParseWhole(std::string_view line);
    int ParseGeneral(std::string_view line);
    void Feed(std::string_view piece, bool whole);
    void StartRecord(const char* head);
    void FeedData(std::string_view piece, bool whole);
    void FeedAfterHeld(std::string_view piece, std::size_t last);
    void Hold(std::string_view rest, std::size_t keep);
    void SetBlanks(std::string_view blanks);
    void DecodePairs(const char* p, std::size_t pairs);

    [[noreturn]] void ThrowBelowBase() const;

    TRomImage& image_;
    std::int64_t currentAddr_ = 0;
    std::int64_t offset_ = 0; // upper_ - base_, added to every address field
    std::int64_t upper_ = 0;
    std::int64_t base_ = 0;

    enum class TPhase { Header, Data, Skip };
    TPhase phase_ = TPhase::Header;
    char head_[9] = {};  // the first characters while fewer than nine came
    std::size_t headSize_ = 0;
    // Data: what is not decided yet, from the next pair on: up to three
    // characters, then a run of blanks that is trailing unless more follows.
    char held_[3] = {};
    std::size_t heldSize_ = 0;
    std::uint64_t blanks_ = 0;
    char blankHead_[4] = {}; // the run's first blanks and tabs, for the error text
};

// The record rules a build flow adds to the lenient reading.

// What keeps line from being a well-formed record (start code, byte count
// matching the line, hexadecimal digits, a known type with its data size, a
// checksum that adds up), or an empty text when nothing does. Blanks and tabs
// at the end are not part of the record.
std::string RecordProblem(std::string_view line);

// The head of a line, positions 1-9, is that of an extended segment (02) or
// extended linear (04) address record.
inline bool IsExtendedAddressRecord(std::string_view head)
{
    return head.size() >= 9 && head[7] == '0' && (head[8] == '2' || head[8] == '4');
}

// The upper address bits such a record sets: positions 10-13 shifted by 4
// (02) or 16 (04). Digits that are missing or not hexadecimal throw the
// conversion error on "$" and those positions.
std::int64_t ExtendedAddressOf(std::string_view line);

} // namespace romwright
