#pragma once
// The one reading of record formats (Intel HEX, S-records), for a line that
// comes whole and one that comes in pieces alike. A format tells what only it
// knows (TRecordFormat): where a line's head ends, what the head makes of the
// line, the records it takes itself, its strict checks. The engine owns the
// rest.
//
// The lenient reading: the head goes by position, blanks too. After a data
// record's head, the pairs are data as long as two more characters follow
// them, blanks and tabs at the end of the line excluded: the last pair is the
// checksum. Byte count and checksum are not looked at. However long the line,
// the engine holds at most its head, three characters and a count of blanks.
//
// Error contract: an address field that holds a character other than a
// hexadecimal digit, or that the line's end cuts short, and a data pair that
// is not two hexadecimal digits throw "''$<field>'' is not a valid integer
// value", an EInputError that keeps where the field begins (the bytes before
// the pair stay in the image); data below the base throws the address map's
// text; the image throws for an address given two values. A strict reading's
// problem is an EInputError::OfRecord.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "input/address_map.hpp"
#include "input/line_reader.hpp"
#include "input/reader.hpp"
#include "romwright/text.hpp"

namespace romwright {

class TRomImage;
class TRecordEngine;

// The byte that two hexadecimal digits at p give, more than 255 when either
// is none.
inline unsigned HexPair(const char* p)
{
    const unsigned hi = HexDigitValue(p[0]), lo = HexDigitValue(p[1]);
    return (hi | lo) > 15 ? 0x100 : hi << 4 | lo;
}

// What a line's head makes of it.
struct TRecordHead {
    enum class TKind {
        Other, // passed over
        Data,  // data at the address its address field gives
        Own,   // a record the format reads itself (TRecordFormat::Own)
    };
    TKind Kind = TKind::Other;
    std::size_t End = 0;         // Data: where the head ends and the data begins
    std::size_t AddressFrom = 0; // Data: the address field
    std::size_t AddressTo = 0;
};

// Where a data record's input addresses go: its address field added to
// Upper; an address that reaches WrapAt goes back by WrapBy.
struct TAddressSpace {
    std::int64_t Upper = 0;
    std::int64_t WrapAt = std::int64_t{1} << 32;
    std::int64_t WrapBy = std::int64_t{1} << 32;
};

// The commonest data record's head: two characters at MarkAt make it, its
// fields stand where Head says, and a record of sixteen data bytes has Count
// at CountAt. The engine reads such a line without asking.
struct TCommonHead {
    std::size_t MarkAt = 0;
    char Mark[2] = {};
    TRecordHead Head;
    std::size_t CountAt = 0;
    char Count[2] = {};
};

class TRecordFormat {
public:
    // The characters that decide what a line is, and at most how many an own
    // record needs (no more than 16 either).
    TRecordFormat(std::size_t typeEnd, std::size_t ownEnd, const TCommonHead& common)
        : TypeEnd(typeEnd), OwnEnd(ownEnd), Common(common)
    {
    }
    const std::size_t TypeEnd;
    const std::size_t OwnEnd;
    const TCommonHead Common;

    // What a line whose first TypeEnd characters are at head is.
    virtual TRecordHead Head(const char* head) const = 0;
    // The addresses of the data records before any own record.
    virtual TAddressSpace FirstSpace() const { return {}; }
    // A record Head calls Own, given whole or its first OwnEnd characters.
    virtual void Own(std::string_view, TRecordEngine&) {}
    // The strict reading: a whole line before the engine reads it; throws an
    // EInputError::OfRecord.
    virtual void Check(std::string_view line) = 0;
    // The record that ends the input, checked already, and its name. After
    // it every format's strict reading takes blank lines alone (what DOS
    // tools leave, and a Ctrl-Z, which ends the reading). Whether the input
    // must have one is the format's: srec_cat writes S-records without a
    // termination record when the image has no start address.
    virtual bool IsEnd(std::string_view line) const = 0;
    virtual const char* EndName() const = 0;
    virtual bool NeedsEnd() const { return true; }
    // Whether a data record's byte count is the bytes on its line (line
    // without the blanks after it), which the lenient reading does not need
    // but a record cut short or run together lacks.
    virtual bool CountAgrees(std::string_view line) const = 0;

protected:
    ~TRecordFormat() = default;
};

class TRecordEngine final : public TLineSink {
public:
    TRecordEngine(TRecordFormat& format, TRomImage& image, const TReadOptions& options);

    // After a line: whether it was a data record.
    bool WasData() const { return phase_ == TPhase::Data; }
    // Own records: the addresses of the data records after them.
    void SetSpace(const TAddressSpace& space);
    // The image's puts so far (TRomImage::Puts): whether data came since.
    std::uint64_t Puts() const;

    // TLineSink
    void Line(std::string_view line) override;
    void BeginPieces() override;
    void Piece(std::string_view piece) override;
    void EndPieces() override { EndLine(); }
    bool SkipsRest() const override
    {
        return phase_ == TPhase::Skip || (phase_ == TPhase::Own && headSize_ == format_.OwnEnd);
    }
    void EndInput() override;

private:
    void BeginLine()
    {
        phase_ = TPhase::Head;
        kind_ = TRecordHead::TKind::Other;
        headSize_ = 0;
        heldSize_ = 0;
        blanks_ = 0;
    }
    void EndLine();
    bool SixteenBytes(std::string_view line);
    void GeneralLine(std::string_view line);
    void Feed(std::string_view piece, bool whole);
    bool CollectHead(std::string_view& piece);
    void StartData(const char* head, const TRecordHead& fields);
    void FeedData(std::string_view piece, bool whole);
    void FeedAfterHeld(std::string_view piece, std::size_t last);
    void Hold(std::string_view rest, std::size_t keep);
    void SetBlanks(std::string_view blanks);
    void DecodePairs(const char* p, std::size_t pairs);

    TRecordFormat& format_;
    TRomImage& image_;
    const TAddressMap map_;
    const bool strict_;
    bool ended_ = false; // the strict reading has met the end record
    // The lenient reading's data records whose byte count disagrees with
    // their line, told as a warning where warnings go.
    std::vector<std::string>* const warnings_;
    std::uint64_t miscounted_ = 0;
    TAddressSpace space_;
    std::int64_t currentAddr_ = 0; // the ROM address of the next data byte
    // Where the ROM addresses of a record wrap, and by how much they go back.
    std::int64_t wrapAt_ = 0;
    std::int64_t wrapBy_ = 0;

    enum class TPhase { Head, Data, Own, Skip };
    TPhase phase_ = TPhase::Head;
    // The head while it comes in pieces: once TypeEnd characters decide
    // its kind, up to the data head's end or OwnEnd.
    char head_[16] = {};
    std::size_t headSize_ = 0;
    TRecordHead::TKind kind_ = TRecordHead::TKind::Other; // Other: not decided yet
    TRecordHead fields_;
    // Data: what is not decided yet, from the next pair on: up to three
    // characters, then a run of blanks that is trailing unless more follows.
    char held_[3] = {};
    std::size_t heldSize_ = 0;
    std::uint64_t blanks_ = 0;
    char blankHead_[4] = {}; // the run's first blanks and tabs, for the error text
};

// Reads every line of the input into image through engine and format: what
// each format's Read function does.
void ReadRecords(TRecordFormat& format, TInputSource& source, std::span<char> block, TRomImage& image,
                 const TReadOptions& options);

} // namespace romwright
