#pragma once
// Input addresses and ROM addresses, both ways: the one place that knows the
// base. Every reader turns the addresses its input gives into ROM addresses
// here, and a run's messages turn them back.
#include <cstdint>
#include <string>

#include "input/reader.hpp"
#include "rom_image.hpp"

namespace romwright {

class TAddressMap {
public:
    // hexAddresses: messages show an address past 0xFFFF in hexadecimal too
    // (the command line's way; the window keeps its texts).
    explicit TAddressMap(const TReadOptions& options, bool hexAddresses = false)
        : base_(options.Base), showsInput_(options.Base != 0 || options.Extended), hexAddresses_(hexAddresses),
          crop_(options.Crop)
    {
    }

    // The ROM address of an input address; below the base it is negative,
    // which Put refuses. Input addresses are taken as they come, past 32
    // bits too (an S3 record's data at the top goes on past 4 GiB): one
    // 32-bit input space for every format would be its rule, here.
    std::int64_t Rom(std::int64_t input) const { return input - base_; }

    // Puts count bytes from ROM address rom on; below the base throws
    // "Address <a> (0x<a>) is below the base address <b> (0x<b>)".
    void Put(TRomImage& image, std::int64_t rom, const unsigned char* bytes, std::size_t count) const
    {
        if (rom < 0 && count > 0 && !crop_) [[unlikely]] ThrowBelowBase(rom);
        image.Put(rom, bytes, count);
    }
    [[noreturn]] void ThrowBelowBase(std::int64_t rom) const;
    bool Crops() const { return crop_; }

    // How a message names ROM address rom: the number, and the input address
    // where the user would look up another one ("48 (input address 0x1030)"),
    // with hexAddresses its hexadecimal unless the input address shows the
    // same number ("69984 (0x11160; input address 0x11170)").
    std::string Shown(std::int64_t rom) const;

    // The image's rule for an address given two values, map being a
    // TAddressMap or null (ROM addresses alone): "Address <a> has two
    // values: <v1> and <v2>".
    [[noreturn]] static void StopOnTwoValues(const void* map, std::int64_t rom, unsigned had, unsigned given);
    // The same naming where the first value came from: "Address <a> has two
    // values: <v1> (<hadFrom>) and <v2>".
    [[noreturn]] void StopOnTwoValues(std::int64_t rom, unsigned had, unsigned given,
                                      const std::string& hadFrom) const;

private:
    std::int64_t base_;
    bool showsInput_; // with a base or extended records the input address is another number
    bool hexAddresses_;
    bool crop_;
};

} // namespace romwright
