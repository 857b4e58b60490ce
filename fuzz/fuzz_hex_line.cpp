// One line read by the record engine as Intel HEX twice, whole and in
// pieces, must give the same values, the same addresses and the same error.
// The second time through takes the paths for values that are known
// already; extended address records take the engine's own-record path.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "input/intel_hex.hpp"
#include "pieces.hpp"
#include "rom_test.hpp"
#include "romwright/errors.hpp"

using namespace romwright;

namespace {

struct TOutcome {
    std::string Text;
    bool Data = false;
};

template <typename F>
TOutcome Decode(int memory, const TReadOptions& options, F decode)
{
    test::TTestImage image(memory);
    TIntelHexFormat format(options.Extended);
    TRecordEngine engine(format, image, options);
    TOutcome o;
    std::string error;
    try {
        decode(engine);
        o.Data = engine.WasData();
    } catch (const ERomwrightError& e) {
        error = e.what();
    }
    o.Text = test::Outcome(image, error);
    return o;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3) return 0;
    const int memory = 128 << (data[0] % 9);
    TReadOptions options;
    options.Extended = data[0] & 0x80;
    options.Base = data[0] & 0x40 ? std::uint32_t{data[2]} << 4 : 0;
    const std::size_t step = 1 + data[1] % 16;
    const std::string_view line(reinterpret_cast<const char*>(data + 3), size - 3);

    const TOutcome whole = Decode(memory, options, [&](TRecordEngine& e) {
        e.Line(line);
        e.Line(line);
    });
    const TOutcome pieces = Decode(memory, options, [&](TRecordEngine& e) {
        for (int pass = 0; pass < 2; ++pass) {
            e.BeginPieces();
            test::ForEachPiece(line, step, data[1], [&](std::string_view piece) { e.Piece(piece); });
            e.EndPieces();
        }
    });
    if (whole.Text != pieces.Text || whole.Data != pieces.Data) std::abort();
    return 0;
}
