// A coefficient file, as Xilinx's memory generators read a ROM's contents:
// the radix, then every word from address 0 in hexadecimal, one a line,
// separated by commas, a semicolon after the last. The format has no
// addresses, so no run of fill words can be shortened. Lines end in LF, as
// the other memory files' do; the generators take either.
#include "output/words.hpp"
#include "output/writer.hpp"

namespace romwright {

namespace {

class TCoeWriter final : public TWordLinesWriter {
public:
    TCoeWriter(const TRomImage& image, const TWriterSetup& setup)
        : TWordLinesWriter(image, setup, "memory_initialization_radix=16;\nmemory_initialization_vector=\n", ",\n",
                           ";\n")
    {
    }
};

} // namespace

extern const TWriterEntry CoeWriter{"coe", "", MakeWriter<TCoeWriter>, ".coe"};

} // namespace romwright
