#pragma once
// The main window as designed, for every toolkit's window to build: places
// and sizes in pixels at 96 dpi, texts ("&" marks the accelerator letter),
// the memory size list and the fonts.
#include <array>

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
inline constexpr int ResultFontPoints = 10;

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
// The ninth item is empty on purpose: it stands for 32 KiB.
inline constexpr std::array<const char*, 9> MemorySizeItems{
    "128 bytes", "256 bytes", "512 bytes", "1 kbyte", "2 kbytes", "4 kbytes", "8 kbytes", "16 kbytes", "",
};

} // namespace romwright::app::design
