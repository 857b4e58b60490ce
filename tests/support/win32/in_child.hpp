#pragma once
// Gives back the text fn returned. Windows has no fork: fn runs in this
// process, so whatever it changes stays changed.
#include <string>

namespace romwright::test {

template <typename F>
std::string InChild(F fn)
{
    return fn();
}

} // namespace romwright::test
