#pragma once
// Switches that let tests reach paths the system alone would rarely take.
// Not for the programs.
#include <functional>

namespace romwright {

// Take the named temporary file even where an unnamed one works. POSIX only:
// Windows has only the named one.
void UseNamedTemporaryFilesOnly(bool namedOnly);

// Called each time replacing a file is refused for a moment because another
// program holds it, before it is tried again, so a test can let go at that
// point instead of guessing when. Windows only: POSIX replaces files held open.
void OnReplaceRefused(std::function<void()> hook);

} // namespace romwright
