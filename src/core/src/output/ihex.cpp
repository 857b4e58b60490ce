// An Intel HEX image, for EPROM programmers and loaders: the memory's bytes
// from address 0, 16 data bytes a record, an extended linear address record
// (04) before the first record of each 64 KiB past the first, and the
// end-of-file record. With --skip-fill a record of nothing but the fill byte
// is left out; a programmer fills what no record names.
#include "output/page_writer.hpp"
#include "output/records.hpp"
#include "output/writer.hpp"

namespace romwright {

namespace {

class TIntelHexWriter final : public TRomWriter {
public:
    TIntelHexWriter(const TRomImage& image, const TWriterSetup& setup) : image_(image), setup_(setup) {}

    void Write(const TWriteChunk& write, std::span<char> buffer, const bool* enough) const override
    {
        detail::TPageWriter out(buffer, write, enough);
        std::uint64_t segment = 0; // the upper address bits the last 04 record gave
        const bool whole = detail::ForEachImageRecord(
            image_, setup_, [&](std::uint64_t addr, const unsigned char* bytes, unsigned count) {
                char* const line = out.Start(2 * detail::RecordLength(count));
                return out.Take(line, detail::PutIntelData(line, addr, segment, bytes, count));
            });
        if (!whole) return;
        out.Put(":00000001FF\n");
        out.Finish();
    }

private:
    const TRomImage& image_;
    TWriterSetup setup_;
};

} // namespace

extern const TWriterEntry IntelHexWriter{
    .Format = "ihex", .Style = "", .Make = MakeWriter<TIntelHexWriter>, .Extensions = ".hex .ihx", .SkipsFill = true,
    .WritesBytes = true};

} // namespace romwright
