// One line, decoded twice, whole, piecewise and through the shortcut for
// well-formed records, must give the same branches, the same addresses and
// the same error. The second time through takes the paths for values that
// are known already.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "romwright/errors.hpp"
#include "romwright/hex_line.hpp"

using namespace romwright;

namespace {

struct TOutcome {
    int Result = 0;
    std::string Text;
    std::int64_t MaxAddr = 0;
    std::string Error;
};

template <typename F>
TOutcome Decode(int memory, F decode)
{
    TVhdlLines lines;
    THexDecoder decoder(lines, memory);
    TOutcome o;
    try {
        o.Result = decode(decoder);
    } catch (const ERomwrightError& e) {
        o.Error = e.what();
    }
    o.Text = lines.Text();
    o.MaxAddr = decoder.MaxAddr;
    return o;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) return 0;
    const int memory = 128 << (data[0] % 9);
    const std::size_t step = 1 + data[1] % 16;
    const std::string_view line(reinterpret_cast<const char*>(data + 2), size - 2);

    const TOutcome whole = Decode(memory, [&](THexDecoder& d) {
        d.ParseHexLine(line);
        return d.ParseHexLine(line);
    });
    const TOutcome pieces = Decode(memory, [&](THexDecoder& d) {
        d.LongLineChunk = 1 + data[1] / 16;
        for (int pass = 0; pass < 2; ++pass) {
            d.BeginLine();
            for (std::size_t i = 0; i < line.size(); i += step) d.FeedLine(line.substr(i, step));
            if (pass == 1) return d.EndLine();
            d.EndLine();
        }
        return 0;
    });
    if (whole.Error != pieces.Error || whole.Text != pieces.Text) std::abort();
    if (whole.Error.empty() && (whole.Result != pieces.Result || whole.MaxAddr != pieces.MaxAddr)) std::abort();

    // The reader hands the shortcut lines that end in LF or CR LF.
    if (line.find_first_of("\r\n") != std::string_view::npos) return 0;
    const std::string text = std::string(line) + (data[1] & 1 ? "\r\n" : "\n");
    const char* const end = text.data() + text.size();
    const TOutcome shortcut = Decode(memory, [&](THexDecoder& d) {
        for (int pass = 0; pass < 2; ++pass) {
            const char* next = d.ParseWellFormedLine(text.data(), end);
            if (next == nullptr)
                d.ParseHexLine(line);
            else if (next != end)
                std::abort();
        }
        return 0;
    });
    if (whole.Error != shortcut.Error || whole.Text != shortcut.Text || whole.MaxAddr != shortcut.MaxAddr)
        std::abort();
    return 0;
}
