#pragma once
// A small INI layer: the settings file of the window.
//
// One parsing engine works on the file's text; TIniFile wraps it for a file on
// disk, so tests feed strings through the same code as files.
//
// Syntax read: lines end in LF or CR LF; a UTF-8 byte order mark at the start
// is skipped. "[name]" opens a section, "name=value" is a key, a line whose
// first non-blank character is ';' or '#' is a comment, any other line is
// ignored. Blanks (space, tab) around names, around '=' and around the value
// are dropped. Names match in any ASCII letter case; of duplicates, the first
// key of that name in any section of that name is the one read and replaced.
//
// Stored form of a value, so that every value reads back byte for byte while
// ordinary paths stay as typed:
//   - as is, when that reads back unchanged:        C:\designs\rom.hex
//   - in double quotes when it begins or ends with a blank, or both begins and
//     ends with '"' (a read drops one enclosing pair): " C:\a b\ "
//   - when it holds a CR or LF, or begins with @" : @"..." with \\, \n and \r
//     standing for a backslash, LF and CR; no other backslash is touched.
// So no value can add a line, a key or a section to the file.
//
// Writing replaces the stored value in place (the key's spelling and the blanks
// before the value stay; a stored value that already reads back as the one
// written is left byte for byte, malformed or not), or adds "key=value" after the last line of the
// section that is neither blank nor a comment, or adds the section at the end
// of the text, after a blank line. New lines take the text's first line end;
// a file that has none yet takes the system's (LF; CR LF on Windows), as the
// system's own tools write text. Everything else is kept byte for byte.
//
// Error contract: reads never fail (a missing or unreadable file, section or
// key gives the default). A write that cannot replace the file, or that meets
// a read-only file, throws EIniFileException with "Unable to write to <path>";
// the file is then unchanged. Writes take the program's own names only: a
// section or key that is empty, holds a line break or has blanks at its ends,
// a section with ']', or a key with '=' or starting with ';', '#' or '['
// throws std::invalid_argument.
//
// On disk each write replaces the file through a temporary file in the same
// folder (a symbolic link is written through), keeping its permission bits,
// and waits for the file and its folder to reach the disk. WriteStrings puts
// several keys into one such replacement, so a failure saves none of them.
//
// Size: the file is read (a big one mapped) once per TIniFile object, and every
// read or write scans that buffer without memory per line (a write streams
// the unchanged parts straight from it), so a file of any size costs about
// its own size in memory and a few passes over it in time.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace romwright {

// Longest text a read gives back, in UTF-8 characters; longer values are cut
// to this, never inside a character.
inline constexpr std::size_t IniMaxValueLength = 2047;

// The value of key in section of an INI text, decoded; nullopt when missing.
std::optional<std::string> IniLookup(std::string_view content, std::string_view section,
                                     std::string_view key);

// A key and its value.
using TIniPair = std::pair<std::string_view, std::string_view>;

// One change to an INI text: bytes [Begin, End) become Text.
struct TIniEdit {
    std::size_t Begin;
    std::size_t End;
    std::string Text;
};

// The changes that set every key of values in section, as setting them one
// after another would: each replaced in place, or added at the end of its
// section, the section added at the end when missing (of a key given twice,
// the last value at the first one's place); ordered by position, new keys
// in their order. New lines take the text's first line end, or
// freshLineEnd when it has none (TIniFile gives the system's).
std::vector<TIniEdit> IniPlanWrites(std::string_view content, std::string_view section,
                                    std::span<const TIniPair> values, std::string_view freshLineEnd = "\n");

// Hands content with edits made to write, piece by piece.
void IniApplyEdits(std::string_view content, const std::vector<TIniEdit>& edits,
                   const std::function<void(std::string_view)>& write);

// The integer rules of the settings file: leading spaces, one optional sign,
// then decimal digits in the signed 32-bit range, or up to eight significant
// hexadecimal digits after "$", "x", "X", "0x" or "0X" taken as a 32-bit
// two's-complement pattern; nothing may follow the digits.
std::optional<std::int32_t> IniStrToInt(std::string_view text);

class TFileBytes; // the file's bytes, read or mapped

class TIniFile {
public:
    // Records the path; nothing is opened or tested.
    explicit TIniFile(std::string fileName);

    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view defaultValue) const;
    std::int32_t ReadInteger(std::string_view section, std::string_view key,
                             std::int32_t defaultValue) const;
    // Sets every key of values in section with one replacement of the file:
    // either all of them are saved or, with EIniFileException thrown, none.
    // The window's save writes its three keys this way.
    void WriteStrings(std::string_view section, std::span<const TIniPair> values);
    void WriteStrings(std::string_view section, std::initializer_list<TIniPair> values);

    const std::string& FileName() const { return fileName_; }

private:
    // The file as read by the first read, nullptr when it cannot be read.
    const TFileBytes* Content() const;

    std::string fileName_;
    mutable bool loaded_ = false;
    mutable std::shared_ptr<TFileBytes> content_;
};

} // namespace romwright
