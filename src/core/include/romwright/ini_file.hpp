#pragma once
// A small INI layer: the settings file of the window.
//
// One parsing engine works on the file's text; TIniFile wraps it for a file on
// disk, so tests feed strings through the same code as files.
//
// Error contract: reads never fail (a missing or unreadable file, section or
// key gives the default). A write that cannot replace the file throws
// EIniFileException with "Unable to write to <path>".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace romwright {

// Longest text a read gives back; longer values are cut to this.
inline constexpr std::size_t IniMaxValueLength = 2047;

// The value of key in section of an INI text, decoded; nullopt when missing.
std::optional<std::string> IniLookup(std::string_view content, std::string_view section,
                                     std::string_view key);

// The INI text with key set to value: replaced in place, or added at the end
// of its section, the section added at the end when missing. Everything else
// is kept byte for byte.
std::string IniReplace(std::string_view content, std::string_view section,
                       std::string_view key, std::string_view value);

// The integer rules of the settings file: leading spaces, one optional sign,
// then decimal digits in the signed 32-bit range, or up to eight significant
// hexadecimal digits after "$", "x", "X", "0x" or "0X" taken as a 32-bit
// two's-complement pattern; nothing may follow the digits.
std::optional<std::int32_t> IniStrToInt(std::string_view text);

class TIniFile {
public:
    // Records the path; nothing is opened or tested.
    explicit TIniFile(std::string fileName);

    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view defaultValue) const;
    std::int32_t ReadInteger(std::string_view section, std::string_view key,
                             std::int32_t defaultValue) const;
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, std::int32_t value);

    const std::string& FileName() const { return fileName_; }

private:
    std::string fileName_;
};

} // namespace romwright
