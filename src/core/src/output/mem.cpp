// A $readmemh file: one word a line in hexadecimal, every address from 0 to
// the depth's end, the fill where the image holds no data. Verilog
// simulators and synthesis tools load it; Vivado's memory files take the
// same text.
#include "output/words.hpp"
#include "output/writer.hpp"

namespace romwright {

namespace {

class TMemWriter final : public TWordLinesWriter {
public:
    TMemWriter(const TRomImage& image, const TWriterSetup& setup) : TWordLinesWriter(image, setup, "", "\n", "\n") {}
};

} // namespace

extern const TWriterEntry MemWriter{"mem", "", MakeWriter<TMemWriter>, ".mem"};

} // namespace romwright
