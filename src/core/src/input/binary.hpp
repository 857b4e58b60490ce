#pragma once
// Binary input: the file's bytes one after another from the input address
// options.Load on, each at ROM address (its input address - options.Base).
// Every byte is data, NUL and line ends too; there is nothing a strict
// reading could check, nor extended address records.
#include "input/reader.hpp"

namespace romwright {

void ReadBinary(TInputSource& source, std::span<char> block, TRomImage& image, const TReadOptions& options);

} // namespace romwright
