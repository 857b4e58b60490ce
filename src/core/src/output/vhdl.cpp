#include "output/vhdl.hpp"

#include <algorithm>
#include <iterator>

#include "romwright/platform/files.hpp"
#include "romwright/text.hpp"

namespace romwright {

namespace {

// Reserved words of VHDL-93, -2002, -2008 and -2019, and the names the
// description itself uses that an entity of the same name would hide.
constexpr std::string_view ForbiddenNames[] = {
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
    // used by the description
    "std_logic", "std_logic_vector", "natural", "ieee", "std", "work",
};

} // namespace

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
    text += std::to_string(setup.AddrSize);
    text += ";\r\n";
}

void AppendVhdlEnd(std::string& text, std::string_view entityName)
{
    text += "end ";
    text += entityName;
    text += "_0;\r\n";
}

std::string ExtractEntityName(const std::string& outputPath)
{
    // Characters, not bytes: a file name typed in UTF-8 must lose whole characters.
    return std::string(Utf8DropLast(FinalPathComponent(outputPath), 4));
}

bool IsValidVhdlEntityName(std::string_view name, std::initializer_list<std::string_view> alsoUsed)
{
    // VHDL tools take identifiers of up to 1023 characters, and the
    // architecture adds "_0" to the entity's name.
    if (name.empty() || name.size() > 1021) return false;
    const auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    if (!isLetter(name.front()) || name.back() == '_') return false;
    for (std::size_t i = 1; i < name.size(); ++i) {
        const char c = name[i];
        if (c == '_') {
            if (name[i - 1] == '_') return false;
        } else if (!isLetter(c) && !isDigit(c)) {
            return false;
        }
    }
    const std::string lower = ToLowerAscii(name);
    return std::find(std::begin(ForbiddenNames), std::end(ForbiddenNames), lower) == std::end(ForbiddenNames) &&
           std::find(alsoUsed.begin(), alsoUsed.end(), lower) == alsoUsed.end();
}

} // namespace romwright
