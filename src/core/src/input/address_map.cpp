#include "input/address_map.hpp"

#include "romwright/errors.hpp"
#include "romwright/text.hpp"

namespace romwright {

void TAddressMap::ThrowBelowBase(std::int64_t rom) const
{
    const auto both = [](std::int64_t a) {
        return std::to_string(a) + " (0x" + HexText(static_cast<std::uint64_t>(a)) + ")";
    };
    EInputError error("Address " + both(rom + base_) + " is below the base address " + both(base_));
    error.AboutAddresses = true;
    throw error;
}

std::string TAddressMap::Shown(std::int64_t rom) const
{
    std::string aside;
    if (hexAddresses_ && rom > 0xFFFF && (!showsInput_ || base_ != 0)) aside = "0x" + HexText(static_cast<std::uint64_t>(rom));
    // Input addresses are 32 bits.
    if (showsInput_)
        aside += (aside.empty() ? "input address 0x" : "; input address 0x") +
                 HexText(static_cast<std::uint64_t>(rom + base_) & 0xFFFFFFFF);
    return aside.empty() ? std::to_string(rom) : std::to_string(rom) + " (" + aside + ")";
}

void TAddressMap::StopOnTwoValues(const void* map, std::int64_t rom, unsigned had, unsigned given)
{
    const std::string where = map ? static_cast<const TAddressMap*>(map)->Shown(rom) : std::to_string(rom);
    EInputError error("Address " + where + " has two values: " + std::to_string(had) + " and " +
                      std::to_string(given));
    error.AboutAddresses = true;
    throw error;
}

void TAddressMap::StopOnTwoValues(std::int64_t rom, unsigned had, unsigned given, const std::string& hadFrom) const
{
    EInputError error("Address " + Shown(rom) + " has two values: " + std::to_string(had) + " (" + hadFrom +
                      ") and " + std::to_string(given));
    error.AboutAddresses = true;
    throw error;
}

} // namespace romwright
