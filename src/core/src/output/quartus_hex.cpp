// Intel HEX as Quartus reads a memory's contents: one word a record, at its
// word address, its bytes most significant first, every word from address 0;
// an extended linear address record (04) gives the word address's upper 16
// bits before the first word of each 65536 past the first; then the
// end-of-file record.
#include "output/page_writer.hpp"
#include "output/records.hpp"
#include "output/words.hpp"
#include "output/writer.hpp"
#include "rom_image.hpp"

namespace romwright {

namespace {

class TQuartusHexWriter final : public TRomWriter {
public:
    TQuartusHexWriter(const TRomImage& image, const TWriterSetup& setup) : image_(image), setup_(setup) {}

    void Write(const TWriteChunk& write, std::span<char> buffer, const bool* enough) const override
    {
        detail::TPageWriter out(buffer, write, enough);
        const auto wordBytes = static_cast<unsigned>(setup_.WordBytes);
        const unsigned blockWords = BlockBytes / wordBytes;
        // A block's records, and a 04 record before them.
        const std::size_t reach = (blockWords + 1) * detail::RecordLength(8);
        unsigned char scratch[BlockBytes];
        std::uint64_t upper = 0; // the upper address bits the last 04 record gave
        for (std::uint64_t first = 0; first < setup_.Depth; first += blockWords) {
            const unsigned char* const values = BlockValues(image_, setup_, first * wordBytes, scratch);
            char* const text = out.Start(reach);
            char* q = text;
            for (unsigned w = 0; w < blockWords && first + w < setup_.Depth; ++w) {
                const std::uint64_t addr = first + w;
                unsigned char word[8];
                for (unsigned k = 0; k < wordBytes; ++k)
                    word[k] = values[w * wordBytes + (setup_.BigEndian ? k : wordBytes - 1 - k)];
                q = detail::PutIntelData(q, addr, upper, word, wordBytes);
            }
            if (!out.Take(text, q)) return;
        }
        out.Put(":00000001FF\n");
        out.Finish();
    }

private:
    const TRomImage& image_;
    TWriterSetup setup_;
};

} // namespace

extern const TWriterEntry QuartusHexWriter{"quartus-hex", "", MakeWriter<TQuartusHexWriter>};

} // namespace romwright
