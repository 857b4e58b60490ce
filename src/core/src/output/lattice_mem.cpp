// A Lattice memory file, as Lattice's memory generators load a ROM's
// contents: its header (the format, depth, width, and the address and data
// radixes, 3 for hexadecimal), then every word from address 0 in
// hexadecimal, one a line. The text is SRecord's for the same memory, less
// the comment SRecord adds after the header.
#include <string>

#include "output/words.hpp"
#include "output/writer.hpp"

namespace romwright {

namespace {

class TLatticeMemWriter final : public TWordLinesWriter {
public:
    TLatticeMemWriter(const TRomImage& image, const TWriterSetup& setup)
        : TWordLinesWriter(image, setup,
                           "#Format=Hex\n#Depth=" + std::to_string(setup.Depth) + "\n#Width=" +
                               std::to_string(setup.WordBits()) + "\n#AddrRadix=3\n#DataRadix=3\n#Data\n",
                           "\n", "\n")
    {
    }
};

} // namespace

extern const TWriterEntry LatticeMemWriter{"lattice-mem", "", MakeWriter<TLatticeMemWriter>};

} // namespace romwright
