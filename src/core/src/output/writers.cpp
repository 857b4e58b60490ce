// Every output format: its file defines the TWriterEntry named here.
#include <algorithm>

#include "output/writer.hpp"
#include "romwright/platform/files.hpp"
#include "romwright/text.hpp"
#include "romwright/conversion.hpp"
#include "romwright/run_texts.hpp"

// The one list behind both the declarations and the table below, so an entry cannot be in one and
// missing from the other. OutputFormats keeps its order, and where two entries claim one extension
// the earlier wins.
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

// Without extern, a const at namespace scope would be a definition local to this file instead of a
// reference to the entry's own.
#define ROMWRIGHT_DECLARE(entry) extern const TWriterEntry entry;
ROMWRIGHT_WRITERS(ROMWRIGHT_DECLARE)

namespace {

#define ROMWRIGHT_LIST(entry) &entry,
constexpr const TWriterEntry* Writers[] = {ROMWRIGHT_WRITERS(ROMWRIGHT_LIST)};

} // namespace

// Both texts must match exactly, case included. An empty style finds only an entry whose Style is
// empty, not a format's default.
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
                         writer->SkipsFill, writer->Extensions ? writer->Extensions : "", writer->WritesBytes});
    return names;
}

// Empty when the name will do, but also when no writer matches or the writer names no design.
std::string EntityNameProblem(const std::string& format, const std::string& style, const std::string& name)
{
    const TWriterEntry* const writer = FindWriter(format, style);
    const TNamingRule* const naming = writer ? writer->Naming : nullptr;
    const char* const problem = naming ? naming->Problem(name) : nullptr;
    if (!problem) return {};
    return std::string(naming->Unit) + " name " + QuotedText(name) + " " + problem;
}

namespace {

// The writer whose extensions hold the extension of path's final component,
// ASCII case aside (a Windows file system keeps either), or nullptr.
const TWriterEntry* WriterOfExtension(const std::string& path)
{
    const std::string name = FinalPathComponent(path);
    const std::size_t dot = name.rfind('.');
    // A leading dot starts no extension: a file named just ".vhd" chooses no writer.
    if (dot == std::string::npos || dot == 0) return nullptr;
    const std::string extension = ToLowerAscii(std::string_view(name).substr(dot));
    for (const TWriterEntry* writer : Writers) {
        if (!writer->Extensions) continue;
        const std::string_view claimed = writer->Extensions;
        // In ".vhd .vhdl" the first blank is at 4, so ".vhd" is compared and at becomes 5; then no
        // blank is found, min turns npos into 10, and at 11 ends the loop. Only the path's side is
        // lowered, so entries must list lower case.
        for (std::size_t at = 0; at < claimed.size();) {
            const std::size_t end = std::min(claimed.find(' ', at), claimed.size());
            if (claimed.substr(at, end - at) == extension) return writer;
            at = end + 1;
        }
    }
    return nullptr;
}

} // namespace

std::string FormatOfPath(const std::string& path)
{
    const TWriterEntry* const writer = WriterOfExtension(path);
    return writer ? writer->Format : "";
}

std::string DesignNameOfPath(const std::string& format, const std::string& style, const std::string& path)
{
    const TWriterEntry* const writer = FindWriter(format, style);
    if (!writer || !writer->Naming) return {};
    // An extension that any listed writer claims is cut off, not just this format's; otherwise the
    // naming rule makes the name.
    if (!WriterOfExtension(path)) return writer->Naming->FromPath(path);
    const std::string name = FinalPathComponent(path);
    // The match above proves a dot past the first character. Only the last one counts:
    // "my.rom.vhd" gives "my.rom".
    return name.substr(0, name.rfind('.'));
}

} // namespace romwright
