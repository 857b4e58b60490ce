// VHDL, case style: one case branch per byte, in the order the addresses
// first came, and a tri-state output; the window's form.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "output/page_writer.hpp"
#include "output/vhdl.hpp"
#include "output/words.hpp"
#include "output/writer.hpp"
#include "rom_image.hpp"
#include "romwright/compiler.hpp"

namespace romwright {

namespace {

// The head after the AddrSize constant, up to the first branch.
constexpr std::string_view HeadFunctions =
    "    signal MemData: natural range 0 to 255;\r\n"
    "\r\n"
    "    -- decimal number to std_logic_vector conversion:\r\n"
    "    function NaturalToSLV (NaturalValue: natural; Size: natural) return std_logic_vector is\r\n"
    "        variable TempNatural: natural;\r\n"
    "        variable result : std_logic_vector(Size - 1 downto 0);\r\n"
    "    begin\r\n"
    "        TempNatural := NaturalValue;\r\n"
    "        for i in 0 to Size - 1 loop\r\n"
    "            if TempNatural rem 2 = 1 then result(i) := '1'; else result(i) := '0'; end if;\r\n"
    "            TempNatural := TempNatural / 2;\r\n"
    "        end loop;\r\n"
    "        return result;\r\n"
    "    end NaturalToSLV;\r\n"
    "\r\n"
    "    -- std_logic_vector to decimal number conversion:\r\n"
    "    function SLVtoNatural (SLV: std_logic_vector) return natural is\r\n"
    "        variable result : natural;\r\n"
    "    begin\r\n"
    "        result := 0;\r\n"
    "        for i in 0 to SLV'length - 1 loop\r\n"
    "            if SLV(i) = '1' then result := result + 2**i; end if;\r\n"
    "        end loop;\r\n"
    "        return result;\r\n"
    "    end SLVtoNatural;\r\n"
    "\r\n"
    "begin\r\n"
    "\r\n"
    "process(Addr)\r\n"
    "    variable MyAddr: std_logic_vector(AddrSize-1 downto 0);\r\n"
    "    variable Index: natural;\r\n"
    "begin\r\n"
    "    MyAddr := Addr(AddrSize-1 downto 0);\r\n"
    "    Index :=  SLVtoNatural(MyAddr);\r\n"
    "    case Index is\r\n";

constexpr std::string_view TailBeforeEntity =
    "      when others => MemData <= 0;\r\n"
    "    end case;\r\n"
    "end process;\r\n"
    "\r\n"
    "process (ReadEnable, MemData)\r\n"
    "begin\r\n"
    "  if ReadEnable = '0' then DataOut <= ('Z','Z','Z','Z','Z','Z','Z','Z');\r\n"
    "  else DataOut <= NaturalToSLV(MemData,8); end if;\r\n"
    "end process;\r\n"
    "\r\n"
    "end ";

// The tail, up to its last line.
constexpr std::string_view TailBeforeEnd =
    "      when others => MemData <= 0;\r\n"
    "    end case;\r\n"
    "end process;\r\n"
    "\r\n"
    "process (ReadEnable, MemData)\r\n"
    "begin\r\n"
    "  if ReadEnable = '0' then DataOut <= ('Z','Z','Z','Z','Z','Z','Z','Z');\r\n"
    "  else DataOut <= NaturalToSLV(MemData,8); end if;\r\n"
    "end process;\r\n"
    "\r\n";

// Decimal texts of the byte values with the line's end, so a branch costs
// no number formatting.
struct TByteTexts {
    std::array<char, 256 * 8> text{};
    std::array<unsigned char, 256> length{};
    constexpr TByteTexts()
    {
        for (unsigned v = 0; v < 256; ++v) {
            char* out = &text[v * 8];
            unsigned n = 0;
            if (v >= 100) out[n++] = char('0' + v / 100);
            if (v >= 10) out[n++] = char('0' + v / 10 % 10);
            out[n++] = char('0' + v % 10);
            out[n++] = ';';
            out[n++] = '\r';
            out[n++] = '\n';
            length[v] = static_cast<unsigned char>(n);
        }
    }
};
constexpr TByteTexts ByteTexts;

// The decimal digits of count byte values, counted sixteen at a time: the
// output's size then costs a fraction of what formatting it does.
std::size_t ValueDigits(const unsigned char* values, std::size_t count)
{
    std::size_t digits = count;
    std::size_t k = 0;
#if defined(ROMWRIGHT_SSE2)
    const __m128i ten = _mm_set1_epi8(10), hundred = _mm_set1_epi8(100), one = _mm_set1_epi8(1);
    __m128i sums = _mm_setzero_si128();
    for (; k + 16 <= count; k += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + k));
        // max(v, n) == v exactly where v >= n; each match adds one.
        const __m128i ge10 = _mm_and_si128(_mm_cmpeq_epi8(_mm_max_epu8(v, ten), v), one);
        const __m128i ge100 = _mm_and_si128(_mm_cmpeq_epi8(_mm_max_epu8(v, hundred), v), one);
        sums = _mm_add_epi64(sums, _mm_sad_epu8(_mm_add_epi8(ge10, ge100), _mm_setzero_si128()));
    }
    digits += static_cast<std::size_t>(_mm_cvtsi128_si64(sums)) +
              static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
#endif
    for (; k < count; ++k) digits += (values[k] >= 10) + (values[k] >= 100);
    return digits;
}

// A decimal number's text counted up in a register, its first digit in the
// low byte: a digit stored and then read back as part of a word would stall
// every line. Numbers of up to eight digits.
class TDecimalText {
public:
    explicit TDecimalText(std::uint64_t n)
    {
        char digits[8] = {};
        length_ = static_cast<std::size_t>(std::to_chars(digits, digits + 8, n).ptr - digits);
        for (std::size_t k = 0; k < length_; ++k) text_ |= std::uint64_t{static_cast<unsigned char>(digits[k])} << (8 * k);
        Place();
    }
    // Eight bytes to copy, the digits first.
    const std::uint64_t& Text() const { return text_; }
    std::size_t Length() const { return length_; }

    void Next()
    {
        // The last digit by a mask, not a shift by the length: nine times
        // in ten it only grows.
        if ((text_ & lastMask_) != lastNine_) {
            text_ += lastOne_;
            return;
        }
        Carry();
    }

private:
    void Place()
    {
        const unsigned shift = static_cast<unsigned>(8 * (length_ - 1));
        lastMask_ = std::uint64_t{0xFF} << shift;
        lastNine_ = std::uint64_t{'9'} << shift;
        lastOne_ = std::uint64_t{1} << shift;
    }

    // Nines become zeros, the digit before them grows.
    void Carry()
    {
        std::size_t d = length_;
        while (d > 0 && ((text_ >> (8 * (d - 1))) & 0xFF) == '9') {
            --d;
            text_ -= std::uint64_t{'9' - '0'} << (8 * d);
        }
        if (d > 0) {
            text_ += std::uint64_t{1} << (8 * (d - 1));
        } else {
            // 99 -> 100: a one in front, the zeros move up a place.
            text_ = (text_ << 8) | '1';
            ++length_;
            Place();
        }
    }

    std::uint64_t text_ = 0;
    std::size_t length_ = 0;
    std::uint64_t lastMask_ = 0, lastNine_ = 0, lastOne_ = 0; // the last digit's byte
};

// "      when N" at q, by copies that reach up to 16 bytes past q; its end.
ROMWRIGHT_HOT_INLINE char* PutWhen(char* q, const TDecimalText& number)
{
    constexpr char when[16] = "      when     "; // 11 used
    std::memcpy(q, when, 16);
    std::memcpy(q + 11, &number.Text(), 8);
    return q + 11 + number.Length();
}

class TVhdlCaseWriter final : public TRomWriter {
public:
    TVhdlCaseWriter(const TRomImage& image, const TWriterSetup& setup) : image_(image), setup_(setup)
    {
        // One allocation: the text between the named parts is under 512 bytes.
        head_.reserve(HeadFunctions.size() + 4 * setup.EntityName.size() + 512);
        AppendVhdlHead(head_, setup, false);
        head_ += HeadFunctions;
        tail_.reserve(TailBeforeEnd.size() + setup.EntityName.size() + 64);
        tail_ += TailBeforeEnd;
        if (setup.WordBytes > 1) {
            // Words wider than a natural holds: the memory's value is the vector itself.
            Replace(head_, "natural range 0 to 255;", "std_logic_vector(" + std::to_string(setup.WordBits() - 1) + " downto 0);");
            std::string fill = "x\"" + std::string(2 * static_cast<std::size_t>(setup.WordBytes), '0') + "\";";
            PutWordHex(fill.data() + 2, FillWord(setup), setup.WordBytes);
            Replace(tail_, "0;", fill);
            Replace(tail_, "('Z','Z','Z','Z','Z','Z','Z','Z')", "(others => 'Z')");
            Replace(tail_, "NaturalToSLV(MemData,8)", "MemData");
        } else if (setup.Fill != 0) {
            Replace(tail_, "<= 0;", "<= " + std::to_string(setup.Fill) + ";");
        }
        AppendVhdlEnd(tail_, setup.EntityName);
    }

    std::size_t Size() const override
    {
        if (setup_.WordBytes > 1) return WideText(nullptr);
    constexpr std::size_t FixedPart = 11 + 15; // "      when ", " => MemData <= "
    std::size_t size = head_.size() + tail_.size();
    {
        for (const TRomImage::TRun& run : image_.Runs()) {
            const std::uint64_t end = std::uint64_t{run.First} + run.Count;
            // The addresses' digits by stretches of one width, not one by one.
            std::uint64_t from = run.First, width = 1, top = 10;
            while (top <= from) {
                ++width;
                top *= 10;
            }
            for (; from < end; ++width, top *= 10) {
                const std::uint64_t to = std::min(end, top);
                size += (to - from) * (FixedPart + width);
                from = to;
            }
            // A value's text is its digits and ";\r\n".
            size += ValueDigits(image_.Values(run).data(), run.Count) + 3 * std::size_t{run.Count};
        }
    }
    return size;
    }

    void Write(const TWriteChunk& write, std::span<char> buffer, const bool* enough) const override
    {
    if (setup_.WordBytes > 1) {
        detail::TPageWriter out(buffer, write, 96, enough);
        WideText(&out);
        return;
    }
    // A branch line is put together from fixed-size copies that may reach
    // past its end, into room the writer is asked to leave free; near the end
    // of the buffer a line is made in a room of its own and then put.
    constexpr char arrow[16] = " => MemData <= "; // 15 used
    constexpr std::size_t LongestBranch = 64;
    detail::TPageWriter out(buffer, write, LongestBranch, enough);
    char room[LongestBranch];
    out.Put(head_);
    if (out.Enough()) return;
    const auto branch = [&](char* q, const TDecimalText& number, unsigned value) {
        q = PutWhen(q, number);
        std::memcpy(q, arrow, 16);
        q += 15;
        std::memcpy(q, &ByteTexts.text[value * 8], 8);
        return q + ByteTexts.length[value];
    };
    for (const TRomImage::TRun& run : image_.Runs()) {
        const unsigned char* values = image_.Values(run).data();
        TDecimalText number(run.First);
        for (std::size_t left = run.Count; left > 0;) {
            // As many lines as the buffer holds in one loop, everything it
            // needs in registers; a line near the buffer's end in the room.
            const std::size_t n = std::max<std::size_t>(1, std::min(left, out.Fits()));
            char* const lines = out.Start(room);
            char* q = lines;
            for (std::size_t i = 0; i < n; ++i, number.Next()) q = branch(q, number, values[i]);
            if (!out.Take(lines, q)) return;
            values += n;
            left -= n;
        }
    }
    out.Put(tail_);
    out.Finish();
    }

private:
    static void Replace(std::string& text, std::string_view what, const std::string& with)
    {
        text.replace(text.find(what), what.size(), with);
    }

    // Words of more than a byte: "      when <word> => MemData <= x\"<hex>\";" for every
    // word that holds a byte of data, in the order the first of its bytes
    // came. Written to out, or only counted without it; the text's size.
    std::size_t WideText(detail::TPageWriter* out) const
    {
        return ForWordShape(setup_, [&](auto bytes, auto big) {
            return WideTextOf<decltype(bytes)::value, decltype(big)::value>(out);
        });
    }

    template <unsigned Bytes, bool BigEndian>
    std::size_t WideTextOf(detail::TPageWriter* out) const
    {
        constexpr char arrow[24] = " => MemData <= x\"      "; // 17 used
        constexpr std::size_t Fixed = 11 + 17 + 4;             // and "\";\r\n"
        std::vector<bool> done(static_cast<std::size_t>(setup_.Depth));
        std::size_t size = head_.size() + tail_.size();
        if (out) out->Put(head_);
        char room[96];
        unsigned char scratch[BlockBytes];
        const unsigned char* values = scratch;
        std::uint64_t block = ~std::uint64_t{0}; // the block values holds
        for (const TRomImage::TRun& run : image_.Runs()) {
            const std::uint64_t last = (std::uint64_t{run.First} + run.Count - 1) / Bytes;
            std::uint64_t word = run.First / Bytes;
            while (word <= last) {
                if (done[static_cast<std::size_t>(word)]) {
                    ++word;
                    continue;
                }
                // A stretch of words not done yet, their numbers counted up,
                // as many lines at a time as the buffer holds, made in
                // registers.
                TDecimalText number(word);
                while (word <= last && !done[static_cast<std::size_t>(word)]) {
                    const std::size_t fits = out ? std::max<std::size_t>(1, out->Fits()) : ~std::size_t{0};
                    char* const lines = out ? out->Start(room) : nullptr;
                    char* q = lines;
                    for (std::size_t made = 0; made < fits && word <= last && !done[static_cast<std::size_t>(word)];
                         ++made, ++word, number.Next()) {
                        done[static_cast<std::size_t>(word)] = true;
                        size += Fixed + number.Length() + 2 * Bytes;
                        if (!out) continue;
                        const std::uint64_t at = word * Bytes;
                        if (at / BlockBytes != block) {
                            block = at / BlockBytes;
                            values = BlockValues(image_, setup_, block * BlockBytes, scratch);
                        }
                        q = PutWhen(q, number);
                        std::memcpy(q, arrow, 24);
                        PutWordDigits<Bytes, BigEndian>(q + 17, values + at % BlockBytes);
                        q += 17 + 2 * Bytes;
                        std::memcpy(q, "\";\r\n", 4);
                        q += 4;
                    }
                    if (out && !out->Take(lines, q)) return size;
                }
            }
        }
        if (out) {
            out->Put(tail_);
            out->Finish();
        }
        return size;
    }

    const TRomImage& image_;
    TWriterSetup setup_;
    std::string head_;
    std::string tail_;
};

bool AcceptsName(std::string_view name) { return IsValidVhdlEntityName(name); }

} // namespace

extern const TWriterEntry VhdlCaseWriter{"vhdl", "case", AcceptsName, MakeWriter<TVhdlCaseWriter>};

} // namespace romwright
