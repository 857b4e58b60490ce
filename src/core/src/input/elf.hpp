#pragma once
// ELF input (ELF32 and ELF64, either byte order): the file bytes of every
// loadable segment (PT_LOAD, its p_filesz bytes) at its physical (load)
// address, as a loader puts them in ROM; the zero-filled rest of a segment
// (.bss) is no ROM content, and other segments are passed over. Only the
// headers and the loaded bytes are read, so an ELF full of debug sections
// costs no more memory than its ROM.
//
// Addresses are input addresses of 32 bits: an ELF64 address that is a
// sign-extended 32-bit one (MIPS64's 0xFFFFFFFFBE000000) is its low 32
// bits, any other past 4 GiB stops the reading. Segments are numbered from 0
// in the order of the program headers, as readelf numbers them.
#include "input/reader.hpp"

namespace romwright {

void ReadElf(TInputSource& source, std::span<char> block, TRomImage& image, const TReadOptions& options);

// Whether bytes begin with the ELF magic, 7F 45 4C 46.
bool StartsAsElf(std::string_view bytes);

} // namespace romwright
