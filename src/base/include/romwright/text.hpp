#pragma once
// Small text rules shared by every layer: characters of UTF-8 text, ASCII
// letter case and hexadecimal digits. None of them looks at the locale.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace romwright {

// Where the character that starts at byte i of text ends. A byte that starts
// no well-formed UTF-8 sequence (a Latin-1 name, a cut sequence) is a
// character of its own, so every text counts, and no cut splits a character.
inline std::size_t Utf8NextCharacter(std::string_view text, std::size_t i)
{
    const auto byte = [text](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned lead = byte(i);
    const std::size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xC2 && lead <= 0xDF ? 2
                                                              : 1;
    if (length == 1 || i + length > text.size()) return i + 1;
    // The lead byte narrows the second byte's range: no overlong forms, no surrogates.
    const unsigned second = byte(i + 1);
    const bool secondOk = lead == 0xE0   ? second >= 0xA0 && second <= 0xBF
                          : lead == 0xED ? second >= 0x80 && second <= 0x9F
                          : lead == 0xF0 ? second >= 0x90 && second <= 0xBF
                          : lead == 0xF4 ? second >= 0x80 && second <= 0x8F
                                         : (second & 0xC0) == 0x80;
    if (!secondOk) return i + 1;
    for (std::size_t k = 2; k < length; ++k)
        if ((byte(i + k) & 0xC0) != 0x80) return i + 1;
    return i + length;
}

// The first count characters of text (all of it when it has fewer).
inline std::string_view Utf8Prefix(std::string_view text, std::size_t count)
{
    std::size_t end = 0;
    for (std::size_t kept = 0; kept < count && end < text.size(); ++kept) end = Utf8NextCharacter(text, end);
    return text.substr(0, end);
}

// text less its last count characters; empty when it has no more than that.
inline std::string_view Utf8DropLast(std::string_view text, std::size_t count)
{
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); i = Utf8NextCharacter(text, i)) ++characters;
    return characters <= count ? std::string_view() : Utf8Prefix(text, characters - count);
}

constexpr char ToLowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string ToLowerAscii(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower) c = ToLowerAscii(c);
    return lower;
}

// Equal but for the case of ASCII letters.
constexpr bool EqualsNoCaseAscii(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ToLowerAscii(a[i]) != ToLowerAscii(b[i])) return false;
    return true;
}

constexpr bool EndsWithNoCaseAscii(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && EqualsNoCaseAscii(text.substr(text.size() - suffix.size()), suffix);
}

inline constexpr char HexDigits[] = "0123456789ABCDEF";

// The value of every byte as a hexadecimal digit, NotHexDigit for the rest:
// one table load in the loops that decode records.
inline constexpr unsigned char NotHexDigit = 0xFF;
inline constexpr std::array<unsigned char, 256> HexDigitValues = [] {
    std::array<unsigned char, 256> value{};
    for (auto& v : value) v = NotHexDigit;
    for (int c = '0'; c <= '9'; ++c) value[static_cast<std::size_t>(c)] = static_cast<unsigned char>(c - '0');
    for (int c = 'A'; c <= 'F'; ++c) value[static_cast<std::size_t>(c)] = static_cast<unsigned char>(c - 'A' + 10);
    for (int c = 'a'; c <= 'f'; ++c) value[static_cast<std::size_t>(c)] = static_cast<unsigned char>(c - 'a' + 10);
    return value;
}();

// 0 to 15, or more than 15 for a character that is no hexadecimal digit.
constexpr unsigned HexDigitValue(char c) { return HexDigitValues[static_cast<unsigned char>(c)]; }

// value in hexadecimal, upper case, no leading zeros ("0" for 0).
inline std::string HexText(unsigned long long value)
{
    std::string hex;
    do {
        hex.insert(hex.begin(), HexDigits[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    return hex;
}

} // namespace romwright
