// A Memory Initialization File, as Quartus reads it for a ROM's contents:
// the width and depth, then an address and word a line, in hexadecimal. A
// run of fill words is one address range, so a large memory with little
// data stays small. Lines end in LF: Quartus takes any white space between
// its tokens, and the other memory files end their lines so.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "output/page_writer.hpp"
#include "output/words.hpp"
#include "output/writer.hpp"
#include "rom_image.hpp"
#include "romwright/compiler.hpp"

namespace romwright {

namespace {

constexpr std::string_view Tail = "END;\n";

std::string Head(const TWriterSetup& setup)
{
    return "WIDTH=" + std::to_string(setup.WordBits()) + ";\nDEPTH=" + std::to_string(setup.Depth) +
           ";\n\nADDRESS_RADIX=HEX;\nDATA_RADIX=HEX;\n\nCONTENT BEGIN\n";
}

// Bit j set where the j-th of count bytes is fill.
std::uint64_t FillBytes(const unsigned char* values, unsigned count, unsigned char fill)
{
    std::uint64_t mask = 0;
#if defined(ROMWRIGHT_SSE2)
    if (count == BlockBytes) {
        const __m128i f = _mm_set1_epi8(static_cast<char>(fill));
        for (unsigned k = 0; k < BlockBytes; k += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + k));
            mask |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, f)))} << k;
        }
        return mask;
    }
#endif
    for (unsigned k = 0; k < count; ++k) mask |= std::uint64_t{values[k] == fill} << k;
    return mask;
}

class TMifWriter final : public TRomWriter {
public:
    TMifWriter(const TRomImage& image, const TWriterSetup& setup)
        : image_(image), setup_(setup), fill_(FillWord(setup)), addrDigits_(AddrDigits(setup.Depth)),
          wordDigits_(2 * setup.WordBytes), putLines_(AddressedLinesFor(setup))
    {
    }

    void Write(const TWriteChunk& write, std::span<char> buffer, const bool* enough) const override
    {
        detail::TPageWriter out(buffer, write, enough);
        out.Put(Head(setup_));
        const auto digits = static_cast<std::size_t>(addrDigits_);
        TAddressedLine line("    " + std::string(digits, '0') + " : " + std::string(wordDigits_, '0') + ";\n", 4,
                            addrDigits_, 4 + digits + 3);
        const bool whole = ForEachLine(
            [&](std::uint64_t first, const unsigned char* values, unsigned count) {
                char* const text = out.Start(line.Reach(count));
                return out.Take(text, (line.*putLines_)(text, values, first, count));
            },
            [&](std::uint64_t first, std::uint64_t last) {
                char* const line = out.Start(RangeLength());
                char* q = line;
                std::memcpy(q, "    [", 5);
                q += 5;
                PutHexDigits(q, first, addrDigits_);
                q += addrDigits_;
                std::memcpy(q, "..", 2);
                PutHexDigits(q + 2, last, addrDigits_);
                q += 2 + addrDigits_;
                std::memcpy(q, "] : ", 4);
                PutWordHex(q + 4, fill_, setup_.WordBytes);
                q += 4 + wordDigits_;
                std::memcpy(q, ";\n", 2);
                return out.Take(line, q + 2);
            });
        if (!whole) return;
        out.Put(Tail);
        out.Finish();
    }

private:
    // The fewest that write the last address; Quartus reads any count.
    static int AddrDigits(std::uint64_t depth)
    {
        int digits = 1;
        while (digits < 16 && (depth - 1) >> (4 * digits) != 0) ++digits;
        return digits;
    }

    // "    [A..A] : W;\n"
    std::size_t RangeLength() const
    {
        return 5 + 2 * static_cast<std::size_t>(addrDigits_) + 2 + 4 + static_cast<std::size_t>(wordDigits_) + 2;
    }

    // The lines in address order, a block of the image at a time:
    // words(first, values, count) for count words a line each, their bytes
    // at values; range(first, last) for a run of two or more fill words,
    // one line. A lone fill word is a line of its own. Stops when either
    // gives false, and then gives false itself.
    template <class TWords, class TRange>
    bool ForEachLine(TWords&& words, TRange&& range) const
    {
        constexpr std::uint64_t NoRun = ~std::uint64_t{0};
        const auto fill = static_cast<unsigned char>(setup_.Fill);
        const auto wordBytes = static_cast<unsigned>(setup_.WordBytes);
        const unsigned blockWords = BlockBytes / wordBytes;
        unsigned char scratch[BlockBytes];
        unsigned char fillWord[8];
        std::memset(fillWord, fill, sizeof fillWord);
        std::uint64_t run = NoRun; // the first fill word not yet handed on
        const auto endRun = [&](std::uint64_t end) {
            const std::uint64_t first = std::exchange(run, NoRun);
            if (first == NoRun) return true;
            return end - first == 1 ? words(first, fillWord, 1) : range(first, end - 1);
        };
        for (std::uint64_t block = 0; block < setup_.Depth; block += blockWords) {
            const auto count = static_cast<unsigned>(std::min<std::uint64_t>(blockWords, setup_.Depth - block));
            const unsigned char* const values = BlockValues(image_, setup_, block * wordBytes, scratch);
            const std::uint64_t fillBytes = FillBytes(values, count * wordBytes, fill);
            if (fillBytes == 0 && run == NoRun) {
                if (!words(block, values, count)) return false;
                continue;
            }
            const unsigned all = (1u << wordBytes) - 1;
            const auto isFill = [&](unsigned w) { return ((fillBytes >> (w * wordBytes)) & all) == all; };
            for (unsigned w = 0; w < count;) {
                if (isFill(w)) {
                    if (run == NoRun) run = block + w;
                    ++w;
                    continue;
                }
                if (!endRun(block + w)) return false;
                unsigned to = w + 1;
                while (to < count && !isFill(to)) ++to;
                if (!words(block + w, values + w * wordBytes, to - w)) return false;
                w = to;
            }
        }
        return endRun(setup_.Depth);
    }

    const TRomImage& image_;
    TWriterSetup setup_;
    std::uint64_t fill_;
    int addrDigits_;
    int wordDigits_;
    TPutAddressedLines putLines_;
};

} // namespace

extern const TWriterEntry MifWriter{"mif", "", MakeWriter<TMifWriter>, ".mif"};

} // namespace romwright
