#pragma once
// The synchronous form of the ROM: the same entity and ports plus a clock
// input, the bytes in a constant array read on the clock's rising edge. A
// registered read is what synthesis tools need to place a ROM in block RAM;
// the case form becomes logic. Plain VHDL-93, every line ending in CR LF.
#include <span>
#include <string>
#include <string_view>

#include "romwright/rom_image.hpp"
#include "romwright/platform/sink.hpp"

namespace romwright {

// The design unit for the first 2^addrSize addresses of image, fill where the
// image holds no value, handed to write in pieces of the buffer's size, the
// last one shorter (32 KiB of its own when none is given); no more pieces
// once *enough turns true.
void WriteSyncVhdl(const TRomImage& image, std::string_view entityName, int addrSize, int fill,
                   const TWriteChunk& write);
void WriteSyncVhdl(const TRomImage& image, std::string_view entityName, int addrSize, int fill,
                   const TWriteChunk& write, std::span<char> buffer, const bool* enough = nullptr);

// The size of that text in bytes.
std::size_t SyncVhdlSize(std::string_view entityName, int addrSize);

// IsValidEntityName, and no name the synchronous form relies on either.
bool IsValidSyncEntityName(std::string_view name);

} // namespace romwright
