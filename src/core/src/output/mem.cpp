// A $readmemh file: one word a line in hexadecimal, every address from 0 to
// the depth's end, the fill where the image holds no data. Verilog
// simulators and synthesis tools load it; Vivado's memory files take the
// same text.
#include <cstdint>
#include <memory>
#include <string_view>

#include "output/page_writer.hpp"
#include "output/words.hpp"
#include "output/writer.hpp"
#include "rom_image.hpp"

namespace romwright {

namespace {

class TMemWriter final : public TRomWriter {
public:
    TMemWriter(const TRomImage& image, const TWriterSetup& setup) : image_(image), setup_(setup) {}

    std::size_t Size() const override { return static_cast<std::size_t>(setup_.Depth) * LineSize(); }

    void Write(const TWriteChunk& write, std::span<char> buffer, const bool* enough) const override
    {
        const std::size_t lineSize = LineSize();
        detail::TPageWriter out(buffer, write, lineSize, enough);
        char room[2 * 8 + 1];
        for (std::uint64_t word = 0; word < setup_.Depth; ++word) {
            char* const line = out.Start(room);
            PutWordHex(line, WordAt(image_, word, setup_), setup_.WordBytes);
            line[lineSize - 1] = '\n';
            if (!out.Take(line, line + lineSize)) return;
        }
        out.Finish();
    }

private:
    std::size_t LineSize() const { return 2 * static_cast<std::size_t>(setup_.WordBytes) + 1; }

    const TRomImage& image_;
    TWriterSetup setup_;
};

bool AcceptsAnyName(std::string_view) { return true; }

std::unique_ptr<TRomWriter> Make(const TRomImage& image, const TWriterSetup& setup)
{
    return std::make_unique<TMemWriter>(image, setup);
}

} // namespace

extern const TWriterEntry MemWriter{"mem", "", AcceptsAnyName, Make};

} // namespace romwright
