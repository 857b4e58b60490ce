#pragma once
// Lines cut into pieces as a line reader might hand them out.
#include <cstddef>
#include <string_view>

namespace romwright::test {

// Hands text to take in pieces of 1 to 2 * step characters whose lengths
// change from piece to piece (shift moves the pattern), so that blank runs
// and pairs are cut at every place.
template <class TTake>
void ForEachPiece(std::string_view text, std::size_t step, std::size_t shift, TTake take)
{
    std::size_t at = 0;
    for (std::size_t k = 0; at < text.size(); ++k) {
        const std::size_t n = 1 + (step * (k + 1) + shift) % (2 * step);
        take(text.substr(at, n));
        at += n;
    }
}

} // namespace romwright::test
