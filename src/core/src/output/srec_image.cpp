// A Motorola S-record image, for EPROM programmers and loaders: an S0 header,
// the memory's bytes from address 0 in data records of 16 bytes, S1, S2 or
// S3 by the address width the highest address needs, an S5 (or S6, past
// 65535) count of the data records, and the end record that matches the
// data records (S9, S8 or S7) with start address 0. With --skip-fill a
// record of nothing but the fill byte is left out, as in Intel HEX.
#include "output/page_writer.hpp"
#include "output/records.hpp"
#include "output/writer.hpp"

namespace romwright {

namespace {

// The header's data: the module's name, as loaders show it.
constexpr unsigned char HeaderName[] = {'r', 'o', 'm', 'w', 'r', 'i', 'g', 'h', 't'};

class TSRecordWriter final : public TRomWriter {
public:
    TSRecordWriter(const TRomImage& image, const TWriterSetup& setup) : image_(image), setup_(setup)
    {
        const std::uint64_t last = setup.Depth * static_cast<std::uint64_t>(setup.WordBytes) - 1;
        addrBytes_ = last <= 0xFFFF ? 2 : last <= 0xFFFFFF ? 3 : 4;
    }

    void Write(const TWriteChunk& write, std::span<char> buffer, const bool* enough) const override
    {
        detail::TPageWriter out(buffer, write, enough);
        char line[detail::RecordLength(detail::RecordBytes) + 8];
        out.Put(line, static_cast<std::size_t>(detail::PutSRecord(line, '0', 0, 2, HeaderName, sizeof HeaderName) - line));
        const char dataType = static_cast<char>('0' + addrBytes_ - 1);
        std::uint64_t records = 0;
        const bool whole = detail::ForEachImageRecord(
            image_, setup_, [&](std::uint64_t addr, const unsigned char* bytes, unsigned count) {
                ++records;
                char* const text = out.Start(detail::RecordLength(count));
                return out.Take(text, detail::PutSRecord(text, dataType, static_cast<std::uint32_t>(addr), addrBytes_,
                                                         bytes, count));
            });
        if (!whole) return;
        const bool wide = records > 0xFFFF;
        char* q = detail::PutSRecord(line, wide ? '6' : '5', static_cast<std::uint32_t>(records), wide ? 3 : 2,
                                     nullptr, 0);
        out.Put(line, static_cast<std::size_t>(q - line));
        q = detail::PutSRecord(line, static_cast<char>('0' + 11 - addrBytes_), 0, addrBytes_, nullptr, 0);
        out.Put(line, static_cast<std::size_t>(q - line));
        out.Finish();
    }

private:
    const TRomImage& image_;
    TWriterSetup setup_;
    unsigned addrBytes_;
};

} // namespace

extern const TWriterEntry SRecordWriter{
    .Format = "srec", .Style = "", .Make = MakeWriter<TSRecordWriter>, .Extensions = ".srec .s19 .s28 .s37 .mot",
    .SkipsFill = true, .WritesBytes = true};

} // namespace romwright
