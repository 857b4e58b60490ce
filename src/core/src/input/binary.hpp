#pragma once
// Binary input: the file's bytes one after another from the input address
// options.Load on, each at ROM address (its input address - options.Base).
// Every byte is data, NUL and line ends too; there is nothing a strict
// reading could check, nor extended address records.
#include "input/reader.hpp"

namespace romwright {

inline constexpr char ElfAsBinaryText[] =
    "it begins as an ELF file does (7F 45 4C 46), and binary input takes every byte of it: "
    "--input elf loads its segments at their load addresses";

void ReadBinary(TInputSource& source, std::span<char> block, TRomImage& image, const TReadOptions& options);

} // namespace romwright
