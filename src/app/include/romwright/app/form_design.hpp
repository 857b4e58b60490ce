#pragma once
// The main window as designed, for every toolkit's window to build: places
// and sizes in pixels at 96 dpi, texts ("&" marks the accelerator letter),
// the memory size list and the fonts.
#include <array>
#include <cstddef>

#include "romwright/memory_sizes.hpp"

namespace romwright::app::design {

struct TPlacement {
    int Left, Top, Width, Height;
};

struct TControl {
    TPlacement Place;
    const char* Text;
};

inline constexpr int ClientWidth = 707;
inline constexpr int ClientHeight = 121;

inline constexpr char FontFamily[] = "Tahoma";
inline constexpr int WindowFontPoints = 8;
// The result line after a written run alternates between these two sizes,
// the larger first, so a repeated run shows it happened.
inline constexpr int ResultFontPoints = 10;
inline constexpr int ResultFontPointsAlternate = 9;
// No text is made smaller than this to fit the window.
inline constexpr int SmallestFontPoints = 6;

inline constexpr TControl SelectHexFile{{16, 20, 97, 25}, "Select &Hex File"};
inline constexpr TControl EditHexFile{{119, 22, 578, 21}, "Select Hex File"};
inline constexpr TControl SetVHDLFile{{16, 49, 97, 25}, "Set &VHDL File"};
inline constexpr TControl EditVHDLFile{{119, 51, 578, 21}, "Set VHDL File"};
inline constexpr TControl Convert{{16, 80, 97, 25}, "&Convert"};
inline constexpr TControl MemorySize{{205, 78, 89, 22}, ""};
inline constexpr TControl LbMemorySize{{135, 83, 64, 13}, "Memory Size:"};
inline constexpr TControl LbResult{{312, 78, 20, 16}, "     "};

inline constexpr int ComboItemHeight = 16;
inline constexpr int ComboVisibleItems = 9;
// The memory size list's entries are the labels of romwright::MemorySizes.
inline constexpr auto MemorySizeItems = [] {
    std::array<const char*, MemorySizes.size()> items{};
    for (std::size_t i = 0; i < items.size(); ++i) items[i] = MemorySizes[i].Label;
    return items;
}();

} // namespace romwright::app::design
