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
// The lenient reading takes data records as the Intel HEX reading does, in
// the record engine (records.hpp): a line whose first two characters are
// "S1", "S2" or "S3" is a data record, its head ending with its address
// field; every other line is passed over.
//
// The strict reading checks every line first ("line N: <SrecProblem>"), and
// each count record against the data records before it. Addresses are 32
// bits and never wrap; there are no extended address records.
#include <cstdint>
#include <string>
#include <string_view>

#include "input/reader.hpp"
#include "input/records.hpp"

namespace romwright {

class TSrecFormat final : public TRecordFormat {
public:
    TSrecFormat();

    TRecordHead Head(const char* head) const override;
    TAddressSpace FirstSpace() const override;
    // A lower case start code, refused.
    void Own(std::string_view line, TRecordEngine& engine) override;
    void Check(std::string_view line) override;
    // S7, S8 or S9, the start address record that ends the records.
    bool IsEnd(std::string_view line) const override
    {
        return line.size() > 1 && line[0] == 'S' && line[1] >= '7' && line[1] <= '9';
    }
    const char* EndName() const override { return "termination record"; }
    bool NeedsEnd() const override { return false; }
    bool CountAgrees(std::string_view line) const override;

private:
    std::uint64_t dataRecords_ = 0; // for the count records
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
