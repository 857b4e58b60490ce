#pragma once
// Intel HEX input: the one place that knows where a record's fields stand.
//
// The lenient reading, the window's: only data records (type "00" at
// positions 8-9) are used, addressed by positions 4-7; start code, byte count
// and checksum are not looked at, and a line shorter than nine characters is
// passed over. The record engine (records.hpp) does the rest.
//
// A build flow adds strict record checks ("line N: <RecordProblem>", a file
// ending with its end-of-file record and nothing but blank lines after it)
// and extended address records (TReadOptions).
#include <string>
#include <string_view>

#include "input/reader.hpp"
#include "input/records.hpp"

namespace romwright {

class TIntelHexFormat final : public TRecordFormat {
public:
    explicit TIntelHexFormat(bool extended);

    TRecordHead Head(const char* head) const override;
    // An extended segment (02) or linear (04) address record: the upper
    // address bits and how addresses wrap after it (within the 64 KiB of
    // the segment, or within 32 bits). Without extended it is passed over,
    // noted when it would have moved the data.
    void Own(std::string_view line, TRecordEngine& engine) override;
    void Check(std::string_view line) override;
    bool IsEnd(std::string_view line) const override;
    const char* EndName() const override { return "end-of-file record"; }
    bool CountAgrees(std::string_view line) const override;

    // Records passed over and the data after them, counted by the image's
    // puts (TRomImage::Puts): from puts on, and to puts once the reading
    // ends or fails.
    void Begin(std::uint64_t puts) { putsAt_ = puts; }
    void Finish(std::uint64_t puts) { Settle(puts); }
    // What was passed over that would have moved data, as
    // TReadOptions::PassedOver tells it; empty for nothing.
    std::string PassedOver() const;
    // Whether data came under records passed over of different upper
    // addresses (the start's 0 among them): it then shares one 64 KiB page.
    bool UppersDiffer() const { return uppersDiffer_; }

private:
    // The upper address in force, passed over, had data when puts moved.
    void Settle(std::uint64_t puts);

    const bool extended_;
    std::int64_t upper_ = 0;
    char upperType_ = 0; // '2' or '4' for the record that set it, 0 for the start
    std::uint64_t putsAt_ = 0;
    std::int64_t usedUpper_ = -1; // the first upper address that had data
    bool uppersDiffer_ = false;
    bool passedSegment_ = false, passedLinear_ = false; // of a nonzero upper that had data
};

// Reads every line of the input into image, the lenient way or with what
// options add: strict checks, extended address records, a base address.
void ReadIntelHex(TInputSource& source, std::span<char> block, TRomImage& image,
                  const TReadOptions& options);

// What keeps line from being a well-formed record (start code, byte count
// matching the line, hexadecimal digits, a known type with its data size, a
// checksum that adds up), or an empty text when nothing does. Blanks and tabs
// at the end are not part of the record.
std::string RecordProblem(std::string_view line);

} // namespace romwright
