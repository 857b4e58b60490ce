// A coefficient file, as Xilinx's memory generators read a ROM's contents:
// the radix, then every word from address 0 in hexadecimal, one a line,
// separated by commas, a semicolon after the last. The format has no
// addresses, so no run of fill words can be shortened. Lines end in LF, as
// the other memory files' do; the generators take either.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "output/page_writer.hpp"
#include "output/words.hpp"
#include "output/writer.hpp"
#include "rom_image.hpp"

namespace romwright {

namespace {

constexpr std::string_view Head = "memory_initialization_radix=16;\nmemory_initialization_vector=\n";

class TCoeWriter final : public TRomWriter {
public:
    TCoeWriter(const TRomImage& image, const TWriterSetup& setup) : image_(image), setup_(setup) {}

    std::size_t Size() const override { return Head.size() + static_cast<std::size_t>(setup_.Depth) * LineSize(); }

    void Write(const TWriteChunk& write, std::span<char> buffer, const bool* enough) const override
    {
        const std::size_t lineSize = LineSize();
        detail::TPageWriter out(buffer, write, lineSize, enough);
        out.Put(Head);
        char room[2 * 8 + 2];
        for (std::uint64_t word = 0; word < setup_.Depth; ++word) {
            char* const line = out.Start(room);
            PutWordHex(line, WordAt(image_, word, setup_), setup_.WordBytes);
            std::memcpy(line + lineSize - 2, word + 1 == setup_.Depth ? ";\n" : ",\n", 2);
            if (!out.Take(line, line + lineSize)) return;
        }
        out.Finish();
    }

private:
    std::size_t LineSize() const { return 2 * static_cast<std::size_t>(setup_.WordBytes) + 2; }

    const TRomImage& image_;
    TWriterSetup setup_;
};

bool AcceptsAnyName(std::string_view) { return true; }

std::unique_ptr<TRomWriter> Make(const TRomImage& image, const TWriterSetup& setup)
{
    return std::make_unique<TCoeWriter>(image, setup);
}

} // namespace

extern const TWriterEntry CoeWriter{"coe", "", AcceptsAnyName, Make};

} // namespace romwright
