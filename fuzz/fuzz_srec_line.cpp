// One line read by the record engine as an S-record twice, whole and in
// pieces, must give the same values, the same addresses and the same error.
// A line the strict reading takes must put exactly the data its byte count
// gives.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "input/srec.hpp"
#include "pieces.hpp"
#include "rom_test.hpp"
#include "romwright/errors.hpp"

using namespace romwright;

namespace {

struct TOutcome {
    std::string Text;
    std::int64_t MaxAddr = 0;
    std::size_t Values = 0;
    bool Data = false;
    bool Failed = false;
};

template <typename F>
TOutcome Decode(int memory, std::uint32_t base, F decode)
{
    test::TTestImage image(memory);
    TSrecFormat format;
    TReadOptions options;
    options.Base = base;
    TRecordEngine engine(format, image, options);
    TOutcome o;
    std::string error;
    try {
        decode(engine);
        o.Data = engine.WasData();
    } catch (const ERomwrightError& e) {
        error = e.what();
        o.Failed = true;
    }
    o.Text = test::Outcome(image, error);
    o.MaxAddr = image->MaxAddr();
    for (const TRomImage::TRun& run : image->Runs()) o.Values += run.Count;
    return o;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3) return 0;
    const int memory = 128 << (data[0] % 9);
    const std::uint32_t base = data[0] & 0x80 ? std::uint32_t{data[2]} << 8 : 0;
    const std::size_t step = 1 + data[1] % 16;
    const std::string_view line(reinterpret_cast<const char*>(data + 3), size - 3);

    const TOutcome whole = Decode(memory, base, [&](TRecordEngine& e) {
        e.Line(line);
        e.Line(line);
    });
    const TOutcome pieces = Decode(memory, base, [&](TRecordEngine& e) {
        for (int pass = 0; pass < 2; ++pass) {
            e.BeginPieces();
            test::ForEachPiece(line, step, data[1], [&](std::string_view piece) { e.Piece(piece); });
            e.EndPieces();
        }
    });
    if (whole.Text != pieces.Text || whole.Data != pieces.Data) std::abort();

    if (SrecProblem(line).empty() && line[1] >= '1' && line[1] <= '3' && base == 0) {
        // Count, address and checksum bytes aside, every byte is data.
        std::size_t end = line.size();
        while (line[end - 1] == ' ' || line[end - 1] == '\t') --end;
        const std::size_t addressBytes = static_cast<std::size_t>(line[1] - '0') + 1;
        const std::size_t bytes = (end - 4) / 2 - addressBytes - 1;
        const TOutcome once = Decode(1 << 17, 0, [&](TRecordEngine& e) { e.Line(line); });
        if (once.Failed || !once.Data || (once.MaxAddr < (1 << 17) && once.Values != bytes)) std::abort();
    }
    return 0;
}
