#pragma once
// Names of table cases as GoogleTest takes them.
#include <cctype>
#include <string>

namespace romwright::test {

// name with every character that is no ASCII letter or digit made '_'.
inline std::string CaseName(std::string name)
{
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

} // namespace romwright::test
