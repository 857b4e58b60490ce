#pragma once
// Intel HEX input: the one place that knows where a record's fields stand.
//
// The lenient reading, the window's: only data records (type "00" at positions 8-9) are used, by fixed character
// positions; start code, byte count and checksum are not looked at. Blanks and
// tabs at the end of a line are not part of the record. The pairs from
// position 10 on are data as long as two more characters follow them.
//
// Error contract: a field that is not hexadecimal throws ERomwrightError with
// "''$<field>'' is not a valid integer value"; the image throws for an
// address given two values. Bytes put before the error stay in the image;
// the run discards it.
//
// A build flow adds strict record checks and extended address records
// (TReadOptions); ReadIntelHex picks the reading the options need.
#include <cstdint>
#include <string>
#include <string_view>

#include "input/line_reader.hpp"
#include "input/reader.hpp"
#include "rom_image.hpp"

namespace romwright {

// The lenient reading's engine, one for both ways a line comes: whole, or
// in pieces. However long the line, it holds at most three characters and a
// count of blanks.
class THexDecoder final : public TLineSink {
public:
    explicit THexDecoder(TRomImage& image) : image_(image) {}

    // After a line: 0 when it was a data record, -1 for any other line,
    // which changed nothing. What is still held at a line's end is its
    // checksum, or trailing blanks.
    int EndLine() const { return phase_ == TPhase::Data ? 0 : -1; }

    // Build flows: the upper address bits that extended address records set,
    // and the input address that is ROM address 0. Data below the base
    // throws "Address <a> (0x<a>) is below the base address <b> (0x<b>)".
    // Addresses wrap as the format defines them: after a segment record
    // (Segment) within the 64 KiB of the segment, otherwise within 32 bits.
    enum class TUpper { Segment, Linear };
    void SetUpperAddress(std::int64_t upper, TUpper kind)
    {
        upper_ = upper;
        kind_ = kind;
        Place();
    }
    void SetBase(std::int64_t base)
    {
        base_ = base;
        Place();
    }

    // TLineSink
    void Line(std::string_view line) override;
    void BeginPieces() override { BeginLine(); }
    void Piece(std::string_view piece) override;
    void EndPieces() override {}
    bool SkipsRest() const override { return phase_ == TPhase::Skip; }

private:
    void BeginLine()
    {
        phase_ = TPhase::Header;
        headSize_ = 0;
        heldSize_ = 0;
        blanks_ = 0;
    }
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

    void Place()
    {
        offset_ = upper_ - base_;
        wrapBy_ = kind_ == TUpper::Segment ? std::int64_t{1} << 16 : std::int64_t{1} << 32;
        wrapAt_ = kind_ == TUpper::Segment ? offset_ + wrapBy_ : wrapBy_ - base_;
    }

    TRomImage& image_;
    std::int64_t currentAddr_ = 0;
    std::int64_t offset_ = 0; // upper_ - base_, added to every address field
    std::int64_t upper_ = 0;
    std::int64_t base_ = 0;
    TUpper kind_ = TUpper::Linear;
    // Where the addresses of a record wrap, and by how much they go back.
    std::int64_t wrapAt_ = std::int64_t{1} << 32;
    std::int64_t wrapBy_ = std::int64_t{1} << 32;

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

// Reads every line of the input into image, the lenient way or with what
// options add: strict checks ("line N: <RecordProblem>"), extended address
// records, a base address.
void ReadIntelHex(TInputSource& source, std::span<char> block, TRomImage& image,
                  const TReadOptions& options);

// What keeps line from being a well-formed record (start code, byte count
// matching the line, hexadecimal digits, a known type with its data size, a
// checksum that adds up), or an empty text when nothing does. Blanks and tabs
// at the end are not part of the record.
std::string RecordProblem(std::string_view line);

} // namespace romwright
