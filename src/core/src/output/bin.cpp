// A binary image, as EPROM programmers and loaders take it: the memory's
// bytes from address 0 to its end, the fill where the image has none. Each
// word's bytes stand in the order the byte order gave them from the image,
// so the file is the image itself at any width.
#include "output/page_writer.hpp"
#include "output/words.hpp"
#include "output/writer.hpp"
#include "rom_image.hpp"

namespace romwright {

namespace {

class TBinWriter final : public TRomWriter {
public:
    TBinWriter(const TRomImage& image, const TWriterSetup& setup) : image_(image), setup_(setup) {}

    void Write(const TWriteChunk& write, std::span<char> buffer, const bool* enough) const override
    {
        detail::TPageWriter out(buffer, write, enough);
        const std::uint64_t end = setup_.Depth * static_cast<std::uint64_t>(setup_.WordBytes);
        unsigned char scratch[BlockBytes];
        for (std::uint64_t at = 0; at < end; at += BlockBytes) {
            const unsigned char* const values = BlockValues(image_, setup_, at, scratch);
            const auto count = static_cast<std::size_t>(end - at < BlockBytes ? end - at : BlockBytes);
            out.Put(reinterpret_cast<const char*>(values), count);
            if (out.Enough()) return;
        }
        out.Finish();
    }

private:
    const TRomImage& image_;
    TWriterSetup setup_;
};

} // namespace

extern const TWriterEntry BinWriter{
    .Format = "bin", .Style = "", .Make = MakeWriter<TBinWriter>, .Extensions = ".bin", .WritesBytes = true};

} // namespace romwright
