#include "romwright/app/ini_file.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

#include "romwright/errors.hpp"
#include "romwright/platform/files.hpp"
#include "romwright/text.hpp"

namespace romwright {

namespace {

constexpr std::string_view Bom = "\xEF\xBB\xBF";
constexpr std::string_view EscapedOpen = "@\"";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

enum class TLineKind { Blank, Comment, Section, Key, Other };

struct TLine {
    std::size_t begin = 0;      // first byte of the line in the text
    std::size_t end = 0;        // end of its content, before CR LF or LF
    std::size_t next = 0;       // start of the following line
    bool terminated = false;    // has a line end of its own
    TLineKind kind = TLineKind::Other;
    std::string_view name;      // section or key name, trimmed
    std::string_view rawValue;  // stored form of a key's value, trimmed
    std::size_t valueBegin = 0; // where a key's stored value starts
};

TLine ClassifyLine(std::string_view text, TLine line)
{
    std::string_view s = text.substr(line.begin, line.end - line.begin);
    if (line.begin == 0 && s.substr(0, Bom.size()) == Bom) s.remove_prefix(Bom.size());
    const std::string_view t = Trim(s);
    if (t.empty()) {
        line.kind = TLineKind::Blank;
    } else if (t.front() == ';' || t.front() == '#') {
        line.kind = TLineKind::Comment;
    } else if (t.front() == '[' && t.find(']') != std::string_view::npos) {
        line.kind = TLineKind::Section;
        line.name = Trim(t.substr(1, t.find(']') - 1));
    } else if (const auto eq = s.find('='); eq != std::string_view::npos) {
        line.kind = TLineKind::Key;
        line.name = Trim(s.substr(0, eq));
        const std::size_t valueOffset = static_cast<std::size_t>(s.data() - text.data()) + eq + 1;
        line.rawValue = Trim(text.substr(valueOffset, line.end - valueOffset));
        line.valueBegin = line.rawValue.empty()
                              ? line.end
                              : static_cast<std::size_t>(line.rawValue.data() - text.data());
    }
    return line;
}

// From a line start: past every following line that is blank (blanks, at
// most one CR just before its LF); a settings file may hold millions.
std::size_t SkipBlankLines(std::string_view text, std::size_t pos)
{
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* lineStart = begin + pos;
    for (const char* p = lineStart; p < end;) {
        // Eight bytes of empty lines a step, with either line end: the
        // blank lines most files pile up.
        if (end - p >= 8 && (std::memcmp(p, "\n\n\n\n\n\n\n\n", 8) == 0 || std::memcmp(p, "\r\n\r\n\r\n\r\n", 8) == 0)) {
            p += 8;
            lineStart = p;
            continue;
        }
        if (*p == '\n')
            lineStart = p + 1;
        else if (!(IsBlank(*p) || (*p == '\r' && p + 1 < end && p[1] == '\n')))
            break;
        ++p;
    }
    return static_cast<std::size_t>(lineStart - begin);
}

TLine LineAt(std::string_view text, std::size_t pos)
{
    TLine line;
    line.begin = pos;
    const auto lf = text.find('\n', pos);
    line.terminated = lf != std::string_view::npos;
    line.next = line.terminated ? lf + 1 : text.size();
    line.end = line.terminated ? lf : text.size();
    if (line.end > line.begin && text[line.end - 1] == '\r') --line.end;
    return ClassifyLine(text, line);
}

// The text's lines one at a time, blank ones left out: a file of any size
// is read without memory per line.
class TLineScanner {
public:
    explicit TLineScanner(std::string_view text) : text_(text) {}
    bool Next(TLine& line)
    {
        pos_ = SkipBlankLines(text_, pos_);
        if (pos_ >= text_.size()) return false;
        line = LineAt(text_, pos_);
        pos_ = line.next;
        return true;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// The first key of that name in any section of that name, so that reads and
// writes agree on which of several duplicates is meant.
std::optional<TLine> FindKey(std::string_view text, std::string_view section, std::string_view key)
{
    bool inSection = false;
    TLineScanner scanner(text);
    for (TLine line; scanner.Next(line);) {
        if (line.kind == TLineKind::Section)
            inSection = EqualsNoCaseAscii(line.name, section);
        else if (inSection && line.kind == TLineKind::Key && EqualsNoCaseAscii(line.name, key))
            return line;
    }
    return std::nullopt;
}

std::string LineEndOf(std::string_view text, std::string_view freshLineEnd)
{
    const auto lf = text.find('\n');
    if (lf == std::string_view::npos) return std::string(freshLineEnd);
    return lf > 0 && text[lf - 1] == '\r' ? "\r\n" : "\n";
}

bool NeedsQuotes(std::string_view value)
{
    if (value.empty()) return false;
    return IsBlank(value.front()) || IsBlank(value.back()) ||
           (value.size() >= 2 && value.front() == '"' && value.back() == '"');
}

std::string EncodeValue(std::string_view value)
{
    if (value.find_first_of("\r\n") != std::string_view::npos ||
        value.substr(0, EscapedOpen.size()) == EscapedOpen) {
        std::string out(EscapedOpen);
        for (const char c : value) {
            if (c == '\\')
                out += "\\\\";
            else if (c == '\n')
                out += "\\n";
            else if (c == '\r')
                out += "\\r";
            else
                out += c;
        }
        out += '"';
        return out;
    }
    if (NeedsQuotes(value)) return "\"" + std::string(value) + "\"";
    return std::string(value);
}

std::string DecodeValue(std::string_view stored)
{
    if (stored.size() > EscapedOpen.size() && stored.substr(0, EscapedOpen.size()) == EscapedOpen &&
        stored.back() == '"') {
        const std::string_view body = stored.substr(2, stored.size() - 3);
        std::string out;
        out.reserve(body.size());
        for (std::size_t i = 0; i < body.size(); ++i) {
            const char next = i + 1 < body.size() ? body[i + 1] : '\0';
            if (body[i] == '\\' && (next == '\\' || next == 'n' || next == 'r')) {
                out += next == 'n' ? '\n' : next == 'r' ? '\r' : '\\';
                ++i;
            } else {
                out += body[i];
            }
        }
        return out;
    }
    if (stored.size() >= 2 && stored.front() == '"' && stored.back() == '"')
        return std::string(stored.substr(1, stored.size() - 2));
    return std::string(stored);
}

// Names are the program's own; one that could not be read back as written
// would silently add a new key or section on every save.
void CheckNames(std::string_view section, std::string_view key)
{
    const auto bad = [](std::string_view name) {
        return name.empty() || name.find_first_of("\r\n") != std::string_view::npos ||
               IsBlank(name.front()) || IsBlank(name.back());
    };
    if (bad(section) || section.find(']') != std::string_view::npos)
        throw std::invalid_argument("bad INI section name");
    if (bad(key) || key.find('=') != std::string_view::npos || key.front() == ';' ||
        key.front() == '#' || key.front() == '[')
        throw std::invalid_argument("bad INI key name");
}

// At most IniMaxValueLength UTF-8 characters, never splitting one.
std::string CutToMaxLength(std::string text)
{
    text.resize(Utf8Prefix(text, IniMaxValueLength).size());
    return text;
}

} // namespace

std::optional<std::string> IniLookup(std::string_view content, std::string_view section,
                                     std::string_view key)
{
    const std::optional<TLine> found = FindKey(content, section, key);
    if (!found) return std::nullopt;
    return DecodeValue(found->rawValue);
}

std::vector<TIniEdit> IniPlanWrites(std::string_view content, std::string_view section,
                                    std::span<const TIniPair> values, std::string_view freshLineEnd)
{
    // Of a key given twice the last value counts, at the first one's place.
    std::vector<TIniPair> keys;
    for (const TIniPair& pair : values) {
        CheckNames(section, pair.first);
        const auto same = std::find_if(keys.begin(), keys.end(),
                                       [&](const TIniPair& k) { return EqualsNoCaseAscii(k.first, pair.first); });
        if (same != keys.end())
            same->second = pair.second;
        else
            keys.push_back(pair);
    }

    // One pass finds every key in place and the last line of the first
    // section of that name that is neither blank nor a comment, after which
    // new keys go, so blank lines and comments before the next section stay
    // there.
    std::vector<std::optional<TLine>> found(keys.size());
    std::optional<TLine> last;
    bool inSection = false, lastDone = false;
    TLineScanner scanner(content);
    for (TLine line; scanner.Next(line);) {
        if (line.kind == TLineKind::Section) {
            lastDone = lastDone || last.has_value();
            inSection = EqualsNoCaseAscii(line.name, section);
        } else if (inSection && line.kind == TLineKind::Key) {
            for (std::size_t i = 0; i < keys.size(); ++i)
                if (!found[i] && EqualsNoCaseAscii(line.name, keys[i].first)) {
                    found[i] = line;
                    break;
                }
        }
        if (!lastDone && inSection && line.kind != TLineKind::Comment && line.kind != TLineKind::Blank)
            last = line;
    }

    std::vector<TIniEdit> edits;
    const std::string eol = LineEndOf(content, freshLineEnd);
    std::string added;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (found[i]) {
            // A stored value that already reads back as this one stays as it
            // stands, even in a form this code would not write.
            if (DecodeValue(found[i]->rawValue) != keys[i].second)
                edits.push_back({found[i]->valueBegin, found[i]->end, EncodeValue(keys[i].second)});
        }
        else
            added += std::string(keys[i].first) + "=" + EncodeValue(keys[i].second) + eol;
    }
    if (!added.empty()) {
        if (last) {
            // An unterminated last line that ends in a CR has begun its line
            // end; finishing it keeps one write and several in turn alike.
            const bool crPending = !last->terminated && last->end < last->next;
            edits.push_back({last->next, last->next, (last->terminated ? "" : crPending ? "\n" : eol) + added});
        } else {
            std::string text;
            if (!content.empty()) {
                std::size_t tailBegin = 0;
                const std::size_t searchEnd = content.size() - (content.back() == '\n' ? 1 : 0);
                if (searchEnd > 0)
                    if (const auto lf = content.rfind('\n', searchEnd - 1); lf != std::string_view::npos)
                        tailBegin = lf + 1;
                const TLine tail = LineAt(content, tailBegin);
                // A last line without its line end gets one, even when all it
                // holds is a CR, so that the new section starts a line of its own.
                const bool onlyBom = tail.begin == 0 && content.substr(0, tail.next) == Bom;
                if (!tail.terminated && !onlyBom) text += eol;
                if (tail.kind != TLineKind::Blank) text += eol; // a blank line between sections
            }
            text += "[" + std::string(section) + "]" + eol + added;
            edits.push_back({content.size(), content.size(), std::move(text)});
        }
    }
    std::stable_sort(edits.begin(), edits.end(),
                     [](const TIniEdit& a, const TIniEdit& b) { return a.Begin < b.Begin; });
    return edits;
}

void IniApplyEdits(std::string_view content, const std::vector<TIniEdit>& edits,
                   const std::function<void(std::string_view)>& write)
{
    std::size_t at = 0;
    for (const TIniEdit& edit : edits) {
        if (edit.Begin > at) write(content.substr(at, edit.Begin - at));
        write(edit.Text);
        at = edit.End;
    }
    if (at < content.size()) write(content.substr(at));
}

std::optional<std::int32_t> IniStrToInt(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const std::string_view rest = text.substr(i);

    std::size_t digitsAt = std::string_view::npos;
    if (rest.starts_with('$') || rest.starts_with('x') || rest.starts_with('X'))
        digitsAt = 1;
    else if (rest.starts_with("0x") || rest.starts_with("0X"))
        digitsAt = 2;

    if (digitsAt != std::string_view::npos) {
        const std::string_view digits = rest.substr(digitsAt);
        if (digits.empty()) return std::nullopt;
        std::uint32_t pattern = 0;
        int significant = 0;
        for (const char c : digits) {
            const unsigned d = HexDigitValue(c);
            if (d > 15) return std::nullopt;
            if (significant > 0 || d != 0) ++significant;
            if (significant > 8) return std::nullopt;
            pattern = pattern << 4 | static_cast<std::uint32_t>(d);
        }
        // Two's complement: negating the pattern in unsigned arithmetic is what
        // a 32-bit "-" does, also for 80000000.
        return static_cast<std::int32_t>(negative ? 0u - pattern : pattern);
    }

    if (rest.empty()) return std::nullopt;
    constexpr std::int64_t Limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t magnitude = 0;
    for (const char c : rest) {
        if (c < '0' || c > '9') return std::nullopt;
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > Limit) return std::nullopt;
    }
    if (!negative && magnitude == Limit) return std::nullopt;
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)) {}

// Every save replaces the file by a rename and never truncates it in place,
// so a mapping of the old file stays whole.
const TFileBytes* TIniFile::Content() const
{
    if (!loaded_) {
        content_ = TFileBytes::Load(fileName_);
        loaded_ = true;
    }
    return content_.get();
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view defaultValue) const
{
    std::optional<std::string> value;
    if (const TFileBytes* content = Content()) value = IniLookup(content->View(), section, key);
    return CutToMaxLength(value ? std::move(*value) : std::string(defaultValue));
}

std::int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key,
                                   std::int32_t defaultValue) const
{
    return IniStrToInt(ReadString(section, key, "")).value_or(defaultValue);
}

void TIniFile::WriteStrings(std::string_view section, std::span<const TIniPair> values)
{
    const std::string failure = "Unable to write to " + fileName_;
    loaded_ = false;
    content_.reset();

    std::unique_ptr<TFileBytes> text;
    std::string_view content;
    const TPathKind kind = PathKind(fileName_);
    if (kind == TPathKind::Regular) {
        text = TFileBytes::Load(fileName_);
        if (!text) throw EIniFileException(failure);
        // The rename below would replace even a read-only file; refuse it as
        // the system's own profile writer does.
        if (!CanWriteExistingFile(fileName_)) throw EIniFileException(failure);
        content = text->View();
    } else if (kind != TPathKind::Missing) {
        throw EIniFileException(failure);
    }

    const std::vector<TIniEdit> edits = IniPlanWrites(content, section, values, TextLineEnd());
    try {
        WriteFileAtomically(
            fileName_, [&](const TWriteChunk& write) { IniApplyEdits(content, edits, write); }, failure, failure,
            TDurability::Synced);
    } catch (const ERomwrightError&) {
        throw EIniFileException(failure);
    }
}

void TIniFile::WriteStrings(std::string_view section, std::initializer_list<TIniPair> values)
{
    WriteStrings(section, std::span<const TIniPair>(values.begin(), values.size()));
}

} // namespace romwright
