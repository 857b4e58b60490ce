// Every output format: its file defines the TWriterEntry named here.
#include "output/writer.hpp"
#include "romwright/conversion.hpp"
#include "romwright/run_texts.hpp"

#define ROMWRIGHT_WRITERS(X) \
    X(VhdlCaseWriter)        \
    X(VhdlSyncWriter)        \
    X(VerilogCaseWriter)     \
    X(VerilogSyncWriter)     \
    X(MemWriter)             \
    X(MifWriter)             \
    X(CoeWriter)             \
    X(BinWriter)             \
    X(IntelHexWriter)        \
    X(SRecordWriter)         \
    X(QuartusHexWriter)      \
    X(LatticeMemWriter)      \
    X(GowinMiWriter)

namespace romwright {

#define ROMWRIGHT_DECLARE(entry) extern const TWriterEntry entry;
ROMWRIGHT_WRITERS(ROMWRIGHT_DECLARE)

namespace {

#define ROMWRIGHT_LIST(entry) &entry,
constexpr const TWriterEntry* Writers[] = {ROMWRIGHT_WRITERS(ROMWRIGHT_LIST)};

} // namespace

const TWriterEntry* FindWriter(std::string_view format, std::string_view style)
{
    for (const TWriterEntry* writer : Writers)
        if (format == writer->Format && style == writer->Style) return writer;
    return nullptr;
}

std::vector<TFormatName> OutputFormats()
{
    std::vector<TFormatName> names;
    for (const TWriterEntry* writer : Writers)
        names.push_back({writer->Format, writer->Style, writer->Twin != nullptr, writer->Naming != nullptr,
                         writer->SkipsFill});
    return names;
}

std::string EntityNameProblem(const std::string& format, const std::string& style, const std::string& name)
{
    const TWriterEntry* const writer = FindWriter(format, style);
    const TNamingRule* const naming = writer ? writer->Naming : nullptr;
    if (!naming || naming->Accepts(name)) return {};
    return BadEntityNameText(name, "entity name", naming->Unit, naming->Language);
}

} // namespace romwright
