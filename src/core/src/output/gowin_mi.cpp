// A Gowin memory initialisation file, as Gowin's IP generator loads a
// block memory's contents: the format, the address depth and the data
// width, then every word from address 0 in hexadecimal, one a line.
#include <string>

#include "output/words.hpp"
#include "output/writer.hpp"

namespace romwright {

namespace {

class TGowinMiWriter final : public TWordLinesWriter {
public:
    TGowinMiWriter(const TRomImage& image, const TWriterSetup& setup)
        : TWordLinesWriter(image, setup,
                           "#File_format=Hex\n#Address_depth=" + std::to_string(setup.Depth) + "\n#Data_width=" +
                               std::to_string(setup.WordBits()) + "\n",
                           "\n", "\n")
    {
    }
};

} // namespace

extern const TWriterEntry GowinMiWriter{"gowin-mi", "", MakeWriter<TGowinMiWriter>, ".mi"};

} // namespace romwright
