#pragma once
// Switches that let tests reach paths the system alone would rarely take.
// Not for the programs.

namespace romwright {

// Take the named temporary file even where an unnamed one works. POSIX only:
// Windows has only the named one.
void UseNamedTemporaryFilesOnly(bool namedOnly);

} // namespace romwright
