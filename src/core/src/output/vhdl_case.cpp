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

// The head after the AddrSize constant and the memory's signal, up to the
// first branch.
constexpr std::string_view HeadFunctions =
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

// The head: a byte is a natural, a wider word the vector itself, which no
// natural holds.
std::string Head(const TWriterSetup& setup)
{
    std::string text;
    // One allocation: the text between the named parts is under 512 bytes.
    text.reserve(HeadFunctions.size() + 4 * setup.EntityName.size() + 512);
    AppendVhdlHead(text, setup, false);
    text += "    signal MemData: ";
    text += setup.WordBytes == 1 ? "natural range 0 to 255"
                                 : "std_logic_vector(" + std::to_string(setup.WordBits() - 1) + " downto 0)";
    text += ";\r\n";
    text += HeadFunctions;
    return text;
}

// The tail from the last branch on: every other address reads the fill.
std::string Tail(const TWriterSetup& setup)
{
    const bool bytes = setup.WordBytes == 1;
    std::string fill;
    if (bytes) {
        fill = std::to_string(setup.Fill);
    } else {
        fill = "x\"" + std::string(2 * static_cast<std::size_t>(setup.WordBytes), '0') + "\"";
        PutWordHex(fill.data() + 2, FillWord(setup), setup.WordBytes);
    }
    std::string text = "      when others => MemData <= " + fill +
                       ";\r\n"
                       "    end case;\r\n"
                       "end process;\r\n"
                       "\r\n"
                       "process (ReadEnable, MemData)\r\n"
                       "begin\r\n"
                       "  if ReadEnable = '0' then DataOut <= ";
    text += bytes ? "('Z','Z','Z','Z','Z','Z','Z','Z')" : "(others => 'Z')";
    text += ";\r\n"
            "  else DataOut <= ";
    text += bytes ? "NaturalToSLV(MemData,8)" : "MemData";
    text += "; end if;\r\n"
            "end process;\r\n"
            "\r\n";
    AppendVhdlEnd(text, setup.EntityName);
    return text;
}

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
    TVhdlCaseWriter(const TRomImage& image, const TWriterSetup& setup)
        : image_(image), setup_(setup), head_(Head(setup)), tail_(Tail(setup))
    {
    }

    void Write(const TWriteChunk& write, std::span<char> buffer, const bool* enough) const override
    {
        detail::TPageWriter out(buffer, write, enough);
        out.Put(head_);
        if (out.Enough()) return;
        const bool whole = setup_.WordBytes == 1 ? ByteBranches(out) : ForWordShape(setup_, [&](auto bytes, auto big) {
            return WordBranches<decltype(bytes)::value, decltype(big)::value>(out);
        });
        if (!whole) return;
        out.Put(tail_);
        out.Finish();
    }

private:
    // "      when <address> => MemData <= <value>;" for every byte, in the
    // order the bytes came; false once the writer wants no more.
    bool ByteBranches(detail::TPageWriter& out) const
    {
        // A branch is put together from fixed-size copies: the value's
        // eight bytes after the longest number and the fixed text reach
        // furthest.
        constexpr char arrow[16] = " => MemData <= "; // 15 used
        constexpr std::size_t Reach = 11 + 8 + 15 + 8;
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
                // As many lines as the buffer holds in one loop, everything
                // it needs in registers; a line near the buffer's end on its
                // own.
                const std::size_t n = std::max<std::size_t>(1, std::min(left, out.Left() / Reach));
                char* const lines = out.Start(n * Reach);
                char* q = lines;
                for (std::size_t i = 0; i < n; ++i, number.Next()) q = branch(q, number, values[i]);
                if (!out.Take(lines, q)) return false;
                values += n;
                left -= n;
            }
        }
        return true;
    }

    // Words of more than a byte: "      when <word> => MemData <= x\"<hex>\";"
    // for every word that holds a byte of data, in the order the first of
    // its bytes came; false once the writer wants no more.
    template <unsigned Bytes, bool BigEndian>
    bool WordBranches(detail::TPageWriter& out) const
    {
        constexpr char arrow[24] = " => MemData <= x\"      "; // 17 used
        // The longest number, the fixed text and the digits, and sixteen
        // bytes a copy may store past them.
        constexpr std::size_t Reach = 11 + 8 + 17 + 2 * Bytes + 16;
        std::vector<bool> done(static_cast<std::size_t>(setup_.Depth));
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
                    const std::size_t fits = std::max<std::size_t>(1, out.Left() / Reach);
                    char* const lines = out.Start(fits * Reach);
                    char* q = lines;
                    for (std::size_t made = 0; made < fits && word <= last && !done[static_cast<std::size_t>(word)];
                         ++made, ++word, number.Next()) {
                        done[static_cast<std::size_t>(word)] = true;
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
                    if (!out.Take(lines, q)) return false;
                }
            }
        }
        return true;
    }

    const TRomImage& image_;
    TWriterSetup setup_;
    std::string head_;
    std::string tail_;
};

const char* NameProblem(std::string_view name) { return VhdlEntityNameProblem(name); }

constexpr TNamingRule Naming = VhdlNaming(NameProblem);

} // namespace

extern const TWriterEntry VhdlCaseWriter{"vhdl", "case", MakeWriter<TVhdlCaseWriter>, ".vhd .vhdl", &Naming};

} // namespace romwright
