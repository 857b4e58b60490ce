#pragma once
// Motorola S-record input: the one place that knows where an S-record's
// fields stand.
//
// A record is a line: 'S', a type digit, then bytes as pairs of hexadecimal
// digits: a byte count, an address of 2 (S0, S1, S5, S9), 3 (S2, S6, S8) or
// 4 (S3, S7) bytes, data, a checksum. The count counts the address, data and
// checksum bytes; the checksum is the ones' complement of the low byte of the
// sum of the others. S1, S2 and S3 hold data at their address; S0 is a
// header, S5 and S6 count the data records before them (in the address
// field), S7, S8 and S9 give a start address.
//
// The lenient reading takes data records as the Intel HEX reading does: by
// fixed character positions, the byte count and checksum not looked at. A
// line whose first two characters are "S1", "S2" or "S3" is a data record;
// every other line is passed over. Its address field follows the count; the
// pairs after the address field are data as long as two more characters
// follow them (the last pair is the checksum). The head, up to the address
// field's end, goes by position, blanks too; after it, blanks and tabs at the
// end of the line are not part of the record.
//
// Error contract, the Intel HEX reading's: an address field that holds a
// character other than a hexadecimal digit, or that the line's end cuts
// short, and a data pair that is not two hexadecimal digits throw
// "''$<field>'' is not a valid integer value" (the bytes before the pair stay
// in the image); data below the base throws the HEX reading's text; the
// image throws for an address given two values.
//
// The strict reading checks every line first ("line N: <SrecProblem>"), and
// each count record against the data records before it. Addresses are 32
// bits and never wrap; there are no extended address records.
#include <cstdint>
#include <string>
#include <string_view>

#include "input/line_reader.hpp"
#include "input/reader.hpp"
#include "rom_image.hpp"

namespace romwright {

// The lenient reading, the same for a line that comes whole and one in
// pieces. However long the line, it holds a record's head, at most three
// characters of its data and a few blanks.
class TSrecDecoder final : public TLineSink {
public:
    TSrecDecoder(TRomImage& image, std::uint32_t base) : image_(image), base_(base) {}

    // After a line: whether it was a data record.
    bool WasData() const { return phase_ == TPhase::Data; }

    // TLineSink
    void Line(std::string_view line) override;
    void BeginPieces() override;
    void Piece(std::string_view piece) override { Feed(piece, false); }
    void EndPieces() override;
    bool SkipsRest() const override { return phase_ == TPhase::Skip; }

private:
    void Feed(std::string_view piece, bool whole);
    void FeedData(std::string_view piece, bool whole);
    void Hold(std::string_view undecided, std::string_view rest);
    void DecodePairs(const char* p, std::size_t pairs);

    TRomImage& image_;
    const std::int64_t base_;
    std::int64_t currentAddr_ = 0; // the ROM address of the next data byte

    enum class TPhase { Head, Data, Skip };
    TPhase phase_ = TPhase::Head;
    char head_[12] = {}; // 'S', type, count, address
    std::size_t headSize_ = 0;
    std::size_t headEnd_ = 2; // where the head ends, once the type is known
    // Data: what is not decided yet, from the next pair on: up to three
    // characters, then the first of a run of blanks that is trailing unless
    // more follows, and the run's length.
    std::string held_;
    std::size_t heldChars_ = 0;
    std::uint64_t blanks_ = 0;
};

// Reads every line of the input into image, the lenient way or, with
// options.Strict, the strict one; options.Base is ROM address 0.
void ReadSrec(TInputSource& source, std::span<char> block, TRomImage& image,
              const TReadOptions& options);

// What keeps line from being a well-formed S-record (start 'S', a known type,
// hexadecimal digits, a byte count matching the line, no data in a count or
// start address record, a checksum that adds up), or an empty text when
// nothing does. Blanks and tabs at the end are not part of the record.
std::string SrecProblem(std::string_view line);

} // namespace romwright
