// VHDL, sync style: the same entity and ports plus a clock input, the bytes
// in a constant array read on the clock's rising edge. A registered read is
// what synthesis tools need to place a ROM in block RAM; the case form
// becomes logic. Plain VHDL-93 (every bound a literal), every line ending in
// CR LF. The array holds the depth's words alone, so that block RAM is not
// spent on words that only read the fill.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>
#include <memory>
#include <string>
#include <string_view>

#include "output/page_writer.hpp"
#include "output/vhdl.hpp"
#include "output/words.hpp"
#include "output/writer.hpp"
#include "rom_image.hpp"
#include "romwright/text.hpp"

namespace romwright {

namespace {

constexpr const char* Digits = HexDigits;

// " x\"HH\"," for every byte value, so a byte's entry costs one fixed-size copy.
struct TEntryTexts {
    char text[256][8] = {};
    constexpr TEntryTexts()
    {
        for (unsigned v = 0; v < 256; ++v) {
            const char entry[8] = {' ', 'x', '"', Digits[v >> 4], Digits[v & 0xF], '"', ',', ' '};
            for (int i = 0; i < 8; ++i) text[v][i] = entry[i];
        }
    }
};
constexpr TEntryTexts EntryTexts;

// Where the entries of a text stand: sixteen bytes of words a line, each
// line ending in a comment with its first address.
struct TLayout {
    explicit TLayout(const TWriterSetup& setup)
        : entries(setup.Depth),
          perLine(std::min<std::uint64_t>(16 / static_cast<std::uint64_t>(setup.WordBytes), entries)),
          entrySize(2 * static_cast<std::size_t>(setup.WordBytes) + 5),
          addrDigits(std::max(4, (setup.AddrSize + 3) / 4)),
          lineSize(7 + static_cast<std::size_t>(perLine) * entrySize + 4 + static_cast<std::size_t>(addrDigits) + 2)
    {
    }
    std::uint64_t entries;  // the depth: the array's length
    std::uint64_t perLine;
    std::size_t entrySize;  // " x\"<digits>\","
    int addrDigits;
    std::size_t lineSize;
};

std::string Head(const TWriterSetup& setup)
{
    std::string text;
    AppendVhdlHead(text, setup, true);
    text += "    type RomContentType is array (0 to " + std::to_string(setup.Depth - 1) + ") of std_logic_vector(";
    text += std::to_string(setup.WordBits() - 1);
    text += " downto 0);\r\n"
            "    constant RomContent : RomContentType := (\r\n";
    return text;
}

std::string Tail(const TWriterSetup& setup)
{
    std::string text = "    );\r\n"
                       "\r\n"
                       "begin\r\n"
                       "\r\n"
                       "-- Read on the clock edge, so that synthesis can place the ROM in block RAM.\r\n"
                       "process (Clk)\r\n"
                       "begin\r\n"
                       "  if rising_edge(Clk) then\r\n"
                       "    if ReadEnable = '1' then\r\n";
    // A lone word has no address bit: the null slice of Addr would make
    // numeric_std warn at every read and GHDL's synthesis fail.
    const std::string index = "to_integer(unsigned(Addr(AddrSize-1 downto 0)))";
    if (setup.AddrSize == 0) {
        text += "      DataOut <= RomContent(0);\r\n";
    } else if (setup.Depth == std::uint64_t{1} << setup.AddrSize) {
        text += "      DataOut <= RomContent(" + index + ");\r\n";
    } else {
        std::string fill(2 * static_cast<std::size_t>(setup.WordBytes), '0');
        PutWordHex(fill.data(), FillWord(setup), setup.WordBytes);
        text += "      if " + index + " < " + std::to_string(setup.Depth) + " then\r\n"
                "        DataOut <= RomContent(" + index + ");\r\n"
                "      else\r\n"
                "        DataOut <= x\"" + fill + "\"; -- past the words the ROM holds\r\n"
                "      end if;\r\n";
    }
    text += "    end if;\r\n"
            "  end if;\r\n"
            "end process;\r\n"
            "\r\n";
    AppendVhdlEnd(text, setup.EntityName);
    return text;
}

// The entries of count words, each " x\"<digits>\",", with one byte of
// room past the last; where they end.
template <unsigned Bytes, bool BigEndian>
char* PutEntries(char* q, const unsigned char* values, unsigned count)
{
    for (unsigned w = 0; w < count; ++w, values += Bytes) {
        if constexpr (Bytes == 1) {
            std::memcpy(q, EntryTexts.text[*values], 8);
            q += 7;
        } else {
            std::memcpy(q, " x\"", 3);
            PutWordDigits<Bytes, BigEndian>(q + 3, values);
            std::memcpy(q + 3 + 2 * Bytes, "\",", 2);
            q += 2 * Bytes + 5;
        }
    }
    return q;
}

using TPutEntries = char* (*)(char*, const unsigned char*, unsigned);

TPutEntries EntriesFor(const TWriterSetup& setup)
{
    return ForWordShape(setup, [](auto bytes, auto big) -> TPutEntries {
        return PutEntries<decltype(bytes)::value, decltype(big)::value>;
    });
}

class TVhdlSyncWriter final : public TRomWriter {
public:
    TVhdlSyncWriter(const TRomImage& image, const TWriterSetup& setup) : image_(image), setup_(setup), layout_(setup) {}

    void Write(const TWriteChunk& write, std::span<char> buffer, const bool* enough) const override
    {
        const std::size_t lineSize = layout_.lineSize;
        detail::TPageWriter out(buffer, write, enough);
        out.Put(Head(setup_));
        if (layout_.entries == 1) {
            // One element: VHDL takes no positional aggregate of one.
            out.Put(LoneEntry());
        } else {
            // "        x\"HH\", ... x\"HH\", -- AAAA" a line; the last entry of
            // all has a blank in place of its comma. The copies store less
            // than eight bytes past a line's end.
            const std::size_t reach = lineSize + 8;
            const auto wordBytes = static_cast<std::uint64_t>(setup_.WordBytes);
            const auto perLine = static_cast<unsigned>(layout_.perLine);
            const TPutEntries putEntries = EntriesFor(setup_);
            unsigned char scratch[BlockBytes];
            const unsigned char* values = scratch;
            // A line of nothing but fill, made once, for a large memory
            // with little data.
            const std::uint64_t lineBytes = layout_.perLine * wordBytes;
            std::vector<char> fillEntries(static_cast<std::size_t>(layout_.perLine) * layout_.entrySize + 8);
            unsigned char fill[BlockBytes];
            std::memset(fill, setup_.Fill, BlockBytes);
            const std::size_t fillSize =
                static_cast<std::size_t>(putEntries(fillEntries.data(), fill, perLine) - fillEntries.data());
            // The address's digits: the two lowest put in each line, the
            // others only when they change.
            const auto digits = static_cast<std::size_t>(layout_.addrDigits);
            char address[16] = {};
            std::uint64_t high = ~std::uint64_t{0};
            std::uint64_t held = 0;
            for (std::uint64_t first = 0; first < layout_.entries; first += layout_.perLine) {
                // The last line of a depth that is no multiple of a line's
                // words is shorter.
                const auto count = static_cast<unsigned>(std::min<std::uint64_t>(perLine, layout_.entries - first));
                // A line holds sixteen bytes of words, or all of them: a
                // block holds whole lines.
                const std::uint64_t at = first * wordBytes;
                if (at % BlockBytes == 0) {
                    values = BlockValues(image_, setup_, at, scratch);
                    held = image_.Held64(at);
                }
                char* const line = out.Start(reach);
                char* q = line;
                std::memcpy(q, "        ", 8);
                if (((held >> (at % BlockBytes)) & ((std::uint64_t{1} << lineBytes) - 1)) == 0) {
                    const std::size_t size = count == perLine ? fillSize : count * layout_.entrySize;
                    std::memcpy(q + 7, fillEntries.data(), size);
                    q += 7 + size;
                } else {
                    q = putEntries(q + 7, values + at % BlockBytes, count);
                }
                if (first + count == layout_.entries) q[-1] = ' ';
                std::memcpy(q, " -- ", 4);
                q += 4;
                if (first >> 8 != high) {
                    high = first >> 8;
                    PutHexDigits(address, first, layout_.addrDigits);
                }
                // Put in the line, not the template: a digit stored there
                // and read back at once would stall every line.
                std::memcpy(q, address, 8); // at most six digits, the rest overwritten
                std::memcpy(q + digits - 2, &ByteHexPairs[2 * (first & 0xFF)], 2);
                q += digits;
                std::memcpy(q, "\r\n", 2);
                if (!out.Take(line, count == perLine ? line + lineSize : q + 2)) return;
            }
        }
        out.Put(Tail(setup_));
        out.Finish();
    }

private:
    std::string LoneEntry() const
    {
        std::string text = "        0 => x\"";
        text.resize(text.size() + 2 * static_cast<std::size_t>(setup_.WordBytes));
        PutWordHex(text.data() + text.size() - 2 * static_cast<std::size_t>(setup_.WordBytes),
                   WordAt(image_, 0, setup_), setup_.WordBytes);
        text += "\"  -- ";
        text += std::string(static_cast<std::size_t>(layout_.addrDigits), '0');
        text += "\r\n";
        return text;
    }

    const TRomImage& image_;
    TWriterSetup setup_;
    TLayout layout_;
};

const char* NameProblem(std::string_view name)
{
    return VhdlEntityNameProblem(name, {"numeric_std", "unsigned", "signed", "to_integer", "rising_edge",
                                        "romcontent", "romcontenttype"});
}

constexpr TNamingRule Naming = VhdlNaming(NameProblem);

} // namespace

extern const TWriterEntry VhdlSyncWriter{"vhdl", "sync", MakeWriter<TVhdlSyncWriter>, nullptr, &Naming};

} // namespace romwright
