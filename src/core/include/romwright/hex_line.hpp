#pragma once
// Decoding of Intel HEX lines into case branches.
//
// Only data records (type "00" at positions 8-9) are used, by fixed character
// positions; start code, byte count and checksum are not looked at. Blanks and
// tabs at the end of a line are not part of the record.
//
// Error contract: a field that is not hexadecimal throws ERomwrightError with
// "''$<field>'' is not a valid integer value"; a second, different value for an
// address inside the memory throws "Address <a> has two values: <v1> and <v2>".
// Branches appended before the error stay in the line list; the run discards it.
#include <cstdint>
#include <string>
#include <string_view>

#include "romwright/vhdl_layout.hpp"

namespace romwright {

class THexDecoder {
public:
    // memorySizeBytes bounds what is kept: bytes at higher addresses only
    // raise MaxAddr, so a run never holds more than one branch per cell.
    THexDecoder(TVhdlLines& lines, int memorySizeBytes);

    // Decodes one whole line (line end removed). Returns 0 for a data record,
    // -1 for any other line, which changes nothing.
    int ParseHexLine(std::string_view line);

    // The same decoding for a line that arrives in pieces, in bounded memory
    // however long the line is: BeginLine, FeedLine for every piece, EndLine.
    void BeginLine();
    void FeedLine(std::string_view piece);
    int EndLine();

    // A shortcut for the lines nearly every file consists of: when the line at
    // p is ":" and then exactly the hexadecimal digits its byte count asks
    // for, followed by LF or CR LF, decodes it as ParseHexLine would and
    // returns where the next line starts. Otherwise returns nullptr and
    // changes nothing.
    const char* ParseWellFormedLine(const char* p, const char* end);

    std::int64_t CurrentAddr = 0;
    std::int64_t MaxAddr = 0;

    // How much of a piecewise line is held before it is decoded (tests make
    // it small to exercise the paths a long line takes).
    std::size_t LongLineChunk = 1 << 16;

private:
    void DecodeAddress(const char* field);
    void DecodePairs(const char* p, std::size_t pairs);
    void EmitBytes(const unsigned char* bytes, std::size_t count);
    void Emit(std::int64_t addr, unsigned value);
    // Decodes what is certain to lie before the checksum, given that the line
    // reaches at least position lastKnown.
    void ProcessTail(std::int64_t lastKnown);

    TVhdlLines& lines_;
    int memorySizeBytes_;

    // Piecewise state.
    enum class TPhase { Header, Data, Skip };
    TPhase phase_ = TPhase::Header;
    std::string tail_;         // undecoded characters, tail_[0] at line position base_
    std::int64_t base_ = 1;
    std::uint64_t heldBlanks_ = 0; // blanks dropped from the end of tail_
};

} // namespace romwright
