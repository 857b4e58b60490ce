#pragma once
// What every VHDL writer shares: the design unit's head up to the memory's
// address width, its end, and the names an entity may take.
#include <string>
#include <string_view>
#include <initializer_list>

#include "output/writer.hpp"
#include "romwright/conversion.hpp"

namespace romwright {

// The libraries, the entity with its ports (a Clk port first when clocked),
// and the architecture's head: its name and the AddrSize constant; every
// line ends in CR LF.
void AppendVhdlHead(std::string& text, const TWriterSetup& setup, bool clocked);

// "end <entity>_0;" with its CR LF.
void AppendVhdlEnd(std::string& text, std::string_view entityName);

// A VHDL writer's naming rule: the names problem lets pass, by default the
// output file's name less its last four characters.
constexpr TNamingRule VhdlNaming(const char* (*problem)(std::string_view))
{
    return {problem, ExtractEntityName, "Entity", "VHDL"};
}

// Null when name can stand as the entity name: a VHDL basic identifier that
// is no reserved word, no name the description relies on and none of the
// writer's own names (lower case); else why not, as TNamingRule::Problem.
const char* VhdlEntityNameProblem(std::string_view name, std::initializer_list<std::string_view> alsoUsed = {});

} // namespace romwright
