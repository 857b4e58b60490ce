// One line, decoded twice, whole and in pieces, must give the same branches,
// the same addresses and the same error. The second time through takes the
// paths for values that are known already.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "romwright/errors.hpp"
#include "input/intel_hex.hpp"
#include "pieces.hpp"
#include "rom_test.hpp"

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
    test::TTestImage image(memory);
    THexDecoder decoder(image);
    TOutcome o;
    try {
        o.Result = decode(decoder);
    } catch (const ERomwrightError& e) {
        o.Error = e.what();
    }
    o.Text = test::WriterText("vhdl", "case", image, {"rom", 15, 0});
    o.MaxAddr = image->MaxAddr();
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
        d.Line(line);
        d.Line(line);
        return d.EndLine();
    });
    const TOutcome pieces = Decode(memory, [&](THexDecoder& d) {
        for (int pass = 0; pass < 2; ++pass) {
            d.BeginPieces();
            test::ForEachPiece(line, step, data[1], [&](std::string_view piece) { d.Piece(piece); });
            d.EndPieces();
            if (pass == 1) return d.EndLine();
        }
        return 0;
    });
    if (whole.Error != pieces.Error || whole.Text != pieces.Text) std::abort();
    if (whole.Error.empty() && (whole.Result != pieces.Result || whole.MaxAddr != pieces.MaxAddr)) std::abort();
    return 0;
}
