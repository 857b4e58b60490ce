/*
 * Builds the opening and closing text of a VHDL design and decides which names its entity may
 * have. The head and the end are appended to a string the caller owns, and the architecture's
 * declarations and body go between the two calls. Both calls must get the same entity name, since
 * the end repeats the architecture's name the head made from it. The name check returns a reason
 * instead of throwing, and null means the name can be used.
 */
#include "output/vhdl.hpp"

#include <algorithm>
#include <iterator>

#include "romwright/platform/files.hpp"
#include "romwright/text.hpp"

namespace romwright {

namespace {

// Reserved words of VHDL-93, -2002, -2008 and -2019.
constexpr std::string_view ReservedWords[] = {
    // VHDL-93
    "abs", "access", "after", "alias", "all", "and", "architecture", "array", "assert",
    "attribute", "begin", "block", "body", "buffer", "bus", "case", "component",
    "configuration", "constant", "disconnect", "downto", "else", "elsif", "end", "entity",
    "exit", "file", "for", "function", "generate", "generic", "group", "guarded", "if",
    "impure", "in", "inertial", "inout", "is", "label", "library", "linkage", "literal",
    "loop", "map", "mod", "nand", "new", "next", "nor", "not", "null", "of", "on", "open",
    "or", "others", "out", "package", "port", "postponed", "procedure", "process", "pure",
    "range", "record", "register", "reject", "rem", "report", "return", "rol", "ror",
    "select", "severity", "signal", "shared", "sla", "sll", "sra", "srl", "subtype", "then",
    "to", "transport", "type", "unaffected", "units", "until", "use", "variable", "wait",
    "when", "while", "with", "xnor", "xor",
    // VHDL-2002
    "protected",
    // VHDL-2008
    "assume", "assume_guarantee", "context", "cover", "default", "fairness", "force",
    "parameter", "property", "release", "restrict", "restrict_guarantee", "sequence",
    "strong", "vmode", "vprop", "vunit",
    // VHDL-2019
    "private", "view",
};

// The names the description itself uses, that an entity of the same name would hide.
constexpr std::string_view DescriptionNames[] = {"std_logic", "std_logic_vector", "natural", "ieee", "std", "work"};

} // namespace

// Stops inside the architecture's declarative part, with no "begin" written: the caller may add
// further declarations, and must write "begin" and the statements before AppendVhdlEnd. Lines end
// in CR LF, so text added in between needs the same ending to match.
void AppendVhdlHead(std::string& text, const TWriterSetup& setup, bool clocked)
{
    const std::string_view entityName = setup.EntityName;
    text += "library IEEE;\r\n"
            "use IEEE.std_logic_1164.all;\r\n";
    if (clocked) text += "use IEEE.numeric_std.all;\r\n";
    text += "\r\n"
            "entity ";
    text += entityName;
    text += " is\r\n"
            "port (\r\n";
    if (clocked) text += "    Clk: in std_logic;\r\n";
    text += "    Addr: in std_logic_vector(";
    // An index range down to 0, so the upper bound is the width less one: 8 port bits give "7
    // downto 0".
    text += std::to_string(setup.AddrPortBits() - 1);
    text += " downto 0);\r\n"
            "    ReadEnable: in std_logic;\r\n"
            "    DataOut: out std_logic_vector(";
    text += std::to_string(setup.WordBits() - 1);
    text += " downto 0)\r\n"
            ");\r\n"
            "end ";
    text += entityName;
    text += ";\r\n"
            "\r\n"
            "architecture ";
    text += entityName;
    text += "_0 of ";
    text += entityName;
    text += " is\r\n"
            "\r\n"
            "    constant AddrSize : natural := ";
    // The number of address bits that choose a word, which can be less than the port's width
    // above.
    text += std::to_string(setup.AddrSize);
    text += ";\r\n";
}

void AppendVhdlEnd(std::string& text, std::string_view entityName)
{
    text += "end ";
    text += entityName;
    text += "_0;\r\n";
}

// Cuts by count and does not look for a dot: "rom.vhd" gives "rom". The result is not checked
// here; that is VhdlEntityNameProblem's work.
std::string ExtractEntityName(const std::string& outputPath)
{
    // Characters, not bytes: a file name typed in UTF-8 must lose whole characters.
    return std::string(Utf8DropLast(FinalPathComponent(outputPath), 4));
}

// The order of the tests matters: front() and back() below need a name that is not empty. Entries
// of alsoUsed must be lower case, as they are compared with the lowered name.
const char* VhdlEntityNameProblem(std::string_view name, std::initializer_list<std::string_view> alsoUsed)
{
    if (name.empty()) return "is empty";
    // Some VHDL tools take no identifier past 1023 characters, and the
    // architecture adds "_0" to the entity's name.
    if (name.size() > 1021)
        return "is longer than 1021 characters, Romwright's limit: the architecture's name adds \"_0\" to it";
    const auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    bool identifier = isLetter(name.front()) && name.back() != '_';
    // Starts at 1, as the first character is already known to be a letter, so name[i - 1] always
    // exists. "a__b" fails at i = 2, where an underscore follows another.
    for (std::size_t i = 1; identifier && i < name.size(); ++i) {
        const char c = name[i];
        identifier = c == '_' ? name[i - 1] != '_' : isLetter(c) || isDigit(c);
    }
    if (!identifier)
        return "is not a VHDL identifier: a letter first, then letters, digits and single underscores, "
               "none at the end";
    // VHDL ignores case in such identifiers, so "Entity" must be caught as "entity"; the tables
    // above are in lower case for this.
    const std::string lower = ToLowerAscii(name);
    if (std::find(std::begin(ReservedWords), std::end(ReservedWords), lower) != std::end(ReservedWords))
        return "is a reserved word in VHDL";
    if (std::find(std::begin(DescriptionNames), std::end(DescriptionNames), lower) != std::end(DescriptionNames) ||
        std::find(alsoUsed.begin(), alsoUsed.end(), lower) != alsoUsed.end())
        return "is a name the design's own text uses";
    return nullptr;
}

} // namespace romwright
