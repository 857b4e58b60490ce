// One line decoded whole and piecewise must give the same branches, the same
// addresses and the same error.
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

    const TOutcome whole = Decode(memory, [&](THexDecoder& d) { return d.ParseHexLine(line); });
    const TOutcome pieces = Decode(memory, [&](THexDecoder& d) {
        d.LongLineChunk = 1 + data[1] / 16;
        d.BeginLine();
        for (std::size_t i = 0; i < line.size(); i += step) d.FeedLine(line.substr(i, step));
        return d.EndLine();
    });
    if (whole.Error != pieces.Error || whole.Text != pieces.Text) std::abort();
    if (whole.Error.empty() && (whole.Result != pieces.Result || whole.MaxAddr != pieces.MaxAddr)) std::abort();
    return 0;
}
