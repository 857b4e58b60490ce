#include "options.hpp"

#include "romwright/memory_sizes.hpp"
#include "romwright/platform/console.hpp"
#include "romwright/platform/files.hpp"
#include "romwright/run_texts.hpp"
#include "romwright/text.hpp"
#include "romwright/version_text.hpp"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <utility>

namespace romwright::cli {

namespace {

// A decimal or 0x hexadecimal number's digits and base, of any size; none
// where text is no such number.
struct TNumberDigits {
    std::string_view Digits;
    unsigned Base;
};
std::optional<TNumberDigits> NumberDigits(std::string_view text)
{
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const TNumberDigits number{hex ? text.substr(2) : text, hex ? 16u : 10u};
    if (number.Digits.empty()) return std::nullopt;
    for (const char c : number.Digits)
        if (HexDigitValue(c) >= number.Base) return std::nullopt;
    return number;
}

// The memory sizes' names as a list: "128, 256, ... or 32k".
std::string SizeNames()
{
    std::string names;
    for (std::size_t i = 0; i < MemorySizes.size(); ++i) {
        if (i > 0) names += i + 1 == MemorySizes.size() ? " or " : ", ";
        names += MemorySizes[i].Name;
    }
    return names;
}

// The byte counts that also name a size: those whose name is no byte count.
std::string ByteCountRange()
{
    std::size_t first = 0;
    while (first < MemorySizes.size() && std::to_string(MemorySizes[first].MemorySizeBytes) == MemorySizes[first].Name)
        ++first;
    return std::to_string(MemorySizes[first].MemorySizeBytes) + " to " +
           std::to_string(MemorySizes.back().MemorySizeBytes);
}

// The options after --size and the formats.
constexpr char UsageShape[] =
    "  --width BITS     bits per word: 8 (default), 16, 32 or 64; Addr counts words\n"
    "  --endian ORDER   little (default): a word's byte at the lowest address is its\n"
    "                   least significant; big: its most significant\n"
    "  --lanes N        N outputs of the same depth, each W/N bits of every word,\n"
    "                   lane 0 the least significant (N: 2, 4 or 8)\n"
    "  --banks N        N outputs, each a run of depth/N words from address 0\n";

constexpr char UsageOptions[] =
    "  --style STYLE    case: one case branch per word, tri-state output (default);\n"
    "                   sync: adds a Clk input first and reads a memory on its\n"
    "                   rising edge when ReadEnable is '1', for block RAM\n"
    "  --entity NAME    the design unit's name, instead of OUTPUT's file name\n"
    "  --base ADDR      input address ADDR is ROM address 0; data below is an error\n"
    "  --load ADDR      binary input: the input address of the file's first byte\n"
    "  --crop           leave out bytes below the base or past the size (the ROM's\n"
    "                   window) instead of refusing them; the result line counts them\n"
    "  --extended       honour extended segment (02) and linear (04) address records\n"
    "  --fill BYTE      the value of every byte without data; default 0\n"
    "  --skip-fill      ihex and srec: leave out records of nothing but the fill\n"
    "  --strict         every line must be a well-formed record, its checksum valid;\n"
    "                   the first bad line stops the run\n"
    "  --placeholder[=SEED]\n"
    "                   pseudo-random words of SEED (0 by default) instead of\n"
    "                   INPUT's data, every 256-word slice distinct, in the twin\n"
    "                   too; INPUT is still read and checked and sizes an auto\n"
    "                   ROM. For a bitstream whose ROM is swapped later (icebram)\n"
    "  --allow-empty    write a ROM of fill for an input without data (or with\n"
    "                   none that --crop keeps), which is otherwise an error\n"
    "  -q, --quiet      print no result line on standard output\n";

constexpr char UsageEnd[] =
    "  -V, --version    show the version\n"
    "\n"
    "Numbers are decimal or 0x hexadecimal. An OUTPUT whose bytes would not change\n"
    "is left untouched, its modification time too, so make does not rebuild.\n"
    "Messages go to standard error, a problem in the input's text as\n"
    "\"romwright-cli: INPUT:LINE: what is wrong\".\n"
    "\n"
    "Exit status: 0 written, 1 nothing written (message on stderr), 2 usage error.\n";

std::string OneOf(const std::vector<std::string>& names);

// text broken at spaces into lines of 80 columns after the help's option
// column, the lines after the first indented to it.
std::string Wrapped(const std::string& text)
{
    constexpr std::size_t Column = 19, Width = 80;
    std::string lines;
    std::size_t lineStart = 0, from = 0;
    while (from < text.size()) {
        std::size_t end = text.find(' ', from);
        if (end == std::string::npos) end = text.size();
        if (from > 0 && Column + (lines.size() - lineStart) + 1 + (end - from) > Width) {
            lines += "\n" + std::string(Column, ' ');
            lineStart = lines.size();
        } else if (from > 0) {
            lines += ' ';
        }
        lines += text.substr(from, end - from);
        from = end + 1;
    }
    return lines;
}

// text in lines of at most 79 columns, broken at blanks.
std::string WrappedText(const std::string& text)
{
    std::string lines;
    std::size_t lineStart = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find(' ', at), text.size());
        if (end - lineStart > 79 && at > lineStart) {
            lines.back() = '\n';
            lineStart = at;
        }
        lines.append(text, at, end - at);
        lines += end < text.size() ? ' ' : '\n';
        at = end + 1;
    }
    return lines;
}

// The extensions that choose a format, each once: ".vhd .vhdl .v ...".
std::string ExtensionList()
{
    std::string list;
    for (const TFormatName& name : OutputFormats())
        if (!name.Extensions.empty()) list += (list.empty() ? "" : " ") + name.Extensions;
    return list;
}

// The output formats by name, each once, in the writers' order.
std::vector<std::string> FormatNames()
{
    std::vector<std::string> names;
    for (const TFormatName& name : OutputFormats())
        if (std::find(names.begin(), names.end(), name.Format) == names.end()) names.push_back(name.Format);
    return names;
}

} // namespace

std::string Usage()
{
    std::vector<std::string> formats = FormatNames();
    formats.front() += " (default)";
    const char* const systemHelp = SystemHelpSwitch();
    return "Usage: romwright-cli [OPTION]... INPUT... OUTPUT\n"
           "Turns a firmware image into a ROM or memory file, in words of 8 to 64 bits:\n"
           "INPUT is Intel HEX, S-records, ELF or binary (--input; an ELF or S-records\n"
           "are known by their first bytes, anything else is read as Intel HEX), OUTPUT\n"
           "is VHDL, Verilog, a $readmemh file, MIF, COE, an EPROM image (bin, ihex,\n"
           "srec) or a vendor's memory file (--format).\n" +
           WrappedText("Without --format OUTPUT's extension chooses: " + ExtensionList() +
                       "; any other is VHDL. A design is named after OUTPUT's file name less such an extension; a "
                       "VHDL entity otherwise less its last four characters, a Verilog module less its extension.") +
           "Several INPUTs go into one ROM; an address two of them give two values\n"
           "stops the run. INPUT - reads standard input, at most once.\n"
           "OUTPUT - writes standard output and nothing else there; a VHDL or Verilog\n"
           "design then needs --entity.\n"
           "\n"
           "  --size SIZE      memory size: " + SizeNames() + "\n"
           "                   (k = 1024; byte counts " + ByteCountRange() + " also work), or any\n"
           "                   whole number of words up to 16M (M = 1048576), or auto: the\n"
           "                   smallest of the named sizes that holds the highest address,\n"
           "                   above them the next power of two (the default)\n" +
           UsageShape +
           "  --format FORMAT  " + Wrapped(OneOf(formats)) + "\n"
           "  --input FORMAT   " + OneOf(InputFormats()) + "; by default elf or srec where\n"
           "                   INPUT begins as such a file does (7F 45 4C 46, or S and a\n"
           "                   digit), else ihex\n" +
           UsageOptions +
           "  -h, --help       show this help" + (systemHelp ? std::string(" (also ") + systemHelp + ")" : "") + "\n" +
           UsageEnd;
}


namespace {

// The edit distance from a to b, ASCII case aside: characters put in, left
// out or changed, and two neighbours swapped, each one step.
std::size_t Distance(std::string_view a, std::string_view b)
{
    const auto same = [](char x, char y) { return ToLowerAscii(x) == ToLowerAscii(y); };
    std::vector<std::size_t> before(b.size() + 1), last(b.size() + 1), row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) last[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            row[j] = std::min({last[j] + 1, row[j - 1] + 1, last[j - 1] + (same(a[i - 1], b[j - 1]) ? 0 : 1)});
            if (i > 1 && j > 1 && same(a[i - 1], b[j - 2]) && same(a[i - 2], b[j - 1]))
                row[j] = std::min(row[j], before[j - 2] + 1);
        }
        std::swap(before, last);
        std::swap(last, row);
    }
    return last[b.size()];
}

// "; did you mean 'x'?" for the name nearest to typed where one is near: a
// slip or two of typing away (one in three characters), or the only name
// typed begins. prefix goes before the name shown.
std::string DidYouMean(std::string_view typed, const std::vector<std::string>& names, std::string_view prefix = "")
{
    const std::string* nearest = nullptr;
    std::size_t nearestDistance = std::max<std::size_t>(1, typed.size() / 3) + 1;
    const std::string* begun = nullptr;
    int begunCount = 0;
    for (const std::string& name : names) {
        if (const std::size_t d = Distance(typed, name); d < nearestDistance) {
            nearest = &name;
            nearestDistance = d;
        }
        if (!typed.empty() && name.starts_with(typed)) {
            begun = &name;
            ++begunCount;
        }
    }
    if (!nearest && begunCount == 1) nearest = begun;
    return nearest ? "; did you mean '" + std::string(prefix) + *nearest + "'?" : std::string();
}

// The memory size list's index for a size text: a name (its k in either
// case) or a byte count.
std::optional<int> IndexForSize(std::string_view text)
{
    const auto bytes = ParseNumber(std::string(text), static_cast<unsigned long long>(MemorySizes.back().MemorySizeBytes));
    for (std::size_t i = 0; i < MemorySizes.size(); ++i) {
        const std::string_view name = MemorySizes[i].Name;
        const bool kilo = name.ends_with('k');
        if (text == name || (kilo && EqualsNoCaseAscii(text, name)) ||
            (bytes && *bytes == static_cast<unsigned long long>(MemorySizes[i].MemorySizeBytes)))
            return static_cast<int>(i);
    }
    return std::nullopt;
}

// A size's number and its unit, the suffix taken off: k, K or KiB for 1024,
// M, m or MiB for 1048576.
std::pair<std::string, unsigned long long> SizeNumber(const std::string& text)
{
    static constexpr std::pair<std::string_view, unsigned long long> Units[] = {
        {"KiB", 1024}, {"MiB", 1024 * 1024}, {"k", 1024}, {"K", 1024}, {"M", 1024 * 1024}, {"m", 1024 * 1024}};
    for (const auto& [suffix, unit] : Units)
        if (text.size() > suffix.size() && text.ends_with(suffix))
            return {text.substr(0, text.size() - suffix.size()), unit};
    return {text, 1};
}

// A byte count: a number, or one with a unit, from 1 to LargestMemoryBytes.
std::optional<std::uint32_t> ParseSize(const std::string& text)
{
    const auto [digits, unit] = SizeNumber(text);
    const auto count = ParseNumber(digits, LargestMemoryBytes / unit);
    if (!count || *count == 0) return std::nullopt;
    return static_cast<std::uint32_t>(*count * unit);
}

// Why a size that ParseSize refuses is none: a number out of range says so.
std::string SizeProblem(const std::string& text)
{
    const std::string digits = SizeNumber(text).first;
    if (ParseNumber(digits, 0)) return "'" + text + "' holds no word: the smallest size is one word";
    if (NumberDigits(digits)) return "'" + text + "' is more than the largest memory size, 16M";
    std::vector<std::string> names{"auto"};
    for (const TMemorySize& size : MemorySizes) names.push_back(size.Name);
    return "unknown memory size '" + text + "'" + DidYouMean(text, names);
}

// The styles an output format is written in: none for an unknown format,
// one empty name for a format without styles.
std::vector<std::string> StylesOf(std::string_view format)
{
    std::vector<std::string> styles;
    for (const TFormatName& name : OutputFormats())
        if (name.Format == format) styles.push_back(name.Style);
    return styles;
}

// "'x' is neither a nor b"
std::string NeitherNor(const std::string& value, const std::vector<std::string>& names)
{
    std::string text = "'" + value + "' is neither ";
    for (std::size_t i = 0; i < names.size(); ++i) text += (i == 0 ? "" : " nor ") + names[i];
    return text;
}

// "a, b or c"
std::string OneOf(const std::vector<std::string>& names)
{
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += i + 1 == names.size() ? " or " : ", ";
        text += names[i];
    }
    return text;
}

// The long options less their dashes, in the help's order.
const std::vector<std::string> LongOptions{"size",   "width",  "endian", "lanes",    "banks", "format",
                                           "input",  "style",  "entity", "base",     "load",  "crop",
                                           "extended", "fill", "skip-fill", "strict", "allow-empty",
                                           "placeholder", "quiet", "help", "version"};

// The long option "--" + typed names, whole or cut short while it names one
// alone; its "--name", or the usage error in problem.
std::optional<std::string> LongOption(std::string_view typed, const std::string& arg, std::string& problem)
{
    std::vector<std::string> begun;
    for (const std::string& name : LongOptions) {
        if (name == typed) return "--" + name;
        if (!typed.empty() && name.starts_with(typed)) begun.push_back(name);
    }
    if (begun.size() == 1) return "--" + begun.front();
    if (begun.empty()) {
        problem = "unknown option '" + arg + "'" + DidYouMean(typed, LongOptions, "--");
    } else {
        problem = "option '--" + std::string(typed) + "' is ambiguous; possibilities:";
        for (const std::string& name : begun) problem += " '--" + name + "'";
    }
    return std::nullopt;
}

} // namespace

std::optional<unsigned long long> ParseNumber(const std::string& text, unsigned long long max)
{
    const auto number = NumberDigits(text);
    if (!number) return std::nullopt;
    unsigned long long value = 0;
    for (const char c : number->Digits) {
        value = value * number->Base + HexDigitValue(c);
        if (value > max) return std::nullopt;
    }
    return value;
}

TCliOptions ParseArguments(const std::vector<std::string>& args)
{
    TCliOptions options;
    // A build flow rebuilds what depends on an output only when its bytes change.
    options.Conversion.KeepUnchangedOutput = true;
    // A pipe's image has no size to name, and the data's own is what a flow wants.
    options.Conversion.AutoSize = true;
    // Without --input an ELF or S-records are known by their first bytes.
    options.Conversion.DetectInput = true;
    // A ROM of fill alone is mostly a wrong input, found only on the hardware.
    options.Conversion.RefuseEmpty = true;
    options.Conversion.HexAddresses = true;
    options.Conversion.DigitsByPosition = true;
    const auto fail = [&](std::string why) {
        options.Action = TCliOptions::TAction::UsageError;
        options.Error = std::move(why);
        return options;
    };
    std::vector<std::string> paths;
    bool optionsDone = false;
    bool styleGiven = false;
    bool loadGiven = false;
    bool formatGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const char* const systemHelp = SystemHelpSwitch();
        if (!optionsDone && systemHelp && arg == systemHelp) {
            options.Action = TCliOptions::TAction::Help;
            return options;
        }
        // "-" alone is a path: standard input or output.
        if (optionsDone || arg.size() < 2 || arg[0] != '-') {
            paths.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsDone = true;
            continue;
        }
        // Short flags together, as GNU tools take them ("-qV").
        if (arg.size() > 2 && arg[1] != '-' && arg.find_first_not_of("qhV", 1) == std::string::npos) {
            for (const char flag : std::string_view(arg).substr(1))
                if (flag != 'q') {
                    options.Action = flag == 'h' ? TCliOptions::TAction::Help : TCliOptions::TAction::Version;
                    return options;
                }
            options.Quiet = true;
            continue;
        }
        // A value follows as "--name VALUE" or "--name=VALUE".
        const std::size_t equals = arg.find('=');
        std::string name = arg.substr(0, equals);
        if (name.starts_with("--")) {
            std::string problem;
            const auto option = LongOption(std::string_view(name).substr(2), arg, problem);
            if (!option) return fail(problem);
            name = *option;
        }
        const bool flag = name == "--help" || name == "-h" || name == "--version" || name == "-V" ||
                          name == "--extended" || name == "--strict" || name == "--quiet" || name == "-q" ||
                          name == "--skip-fill" || name == "--allow-empty" || name == "--crop";
        if (flag && equals != std::string::npos) return fail("option '" + name + "' doesn't allow an argument");
        if (name == "--help" || name == "-h") {
            options.Action = TCliOptions::TAction::Help;
            return options;
        }
        if (name == "--version" || name == "-V") {
            options.Action = TCliOptions::TAction::Version;
            return options;
        }
        if (name == "--crop") {
            options.Conversion.Crop = true;
            continue;
        }
        if (name == "--extended" || name == "--strict") {
            (name == "--extended" ? options.Conversion.Extended : options.Conversion.Strict) = true;
            continue;
        }
        if (name == "--skip-fill") {
            options.Conversion.SkipFill = true;
            continue;
        }
        if (name == "--allow-empty") {
            options.Conversion.RefuseEmpty = false;
            continue;
        }
        // Its seed only as "--placeholder=SEED": a word after it is a path.
        if (name == "--placeholder") {
            std::uint64_t seed = 0;
            if (equals != std::string::npos) {
                const auto given = ParseNumber(arg.substr(equals + 1), 0xFFFFFFFFull);
                if (!given)
                    return fail("--placeholder: '" + arg.substr(equals + 1) +
                                "' is not a seed from 0 to 0xFFFFFFFF");
                seed = *given;
            }
            options.Conversion.Placeholder = seed;
            continue;
        }
        if (name == "--quiet" || name == "-q") {
            options.Quiet = true;
            continue;
        }
        // "-size" for "--size", "-w" for "--width".
        if (!name.starts_with("--"))
            return fail("unknown option '" + arg + "'" +
                        DidYouMean(std::string_view(name).substr(1), LongOptions, "--"));
        std::string value;
        if (equals != std::string::npos) {
            value = arg.substr(equals + 1);
        } else {
            if (i + 1 >= args.size()) return fail(name + " needs a value");
            value = args[++i];
        }
        TConversionOptions& c = options.Conversion;
        if (name == "--size") {
            c.AutoSize = false;
            c.MemoryBytes = 0;
            if (value == "auto") {
                c.AutoSize = true;
            } else if (const auto index = IndexForSize(value)) {
                c.MemorySizeIndex = *index;
            } else if (const auto bytes = ParseSize(value)) {
                c.MemoryBytes = *bytes;
            } else {
                return fail("--size: " + SizeProblem(value));
            }
        } else if (name == "--style") {
            // No format has that style: told at once, as any other bad value.
            bool known = false;
            for (const TFormatName& format : OutputFormats()) known |= !value.empty() && format.Style == value;
            const std::vector<std::string> styles = StylesOf("vhdl");
            if (!known) return fail("--style: " + NeitherNor(value, styles) + DidYouMean(value, styles));
            c.Style = value;
            styleGiven = true;
        } else if (name == "--width") {
            const std::vector<std::string> widths{"8", "16", "32", "64"};
            if (std::find(widths.begin(), widths.end(), value) == widths.end())
                return fail("--width: '" + value + "' is not " + OneOf(widths) + DidYouMean(value, widths));
            c.WordBits = std::stoi(value);
        } else if (name == "--endian") {
            const std::vector<std::string> orders{"little", "big"};
            if (value != "little" && value != "big")
                return fail("--endian: " + NeitherNor(value, orders) + DidYouMean(value, orders));
            c.BigEndian = value == "big";
        } else if (name == "--lanes") {
            const std::vector<std::string> counts{"2", "4", "8"};
            if (std::find(counts.begin(), counts.end(), value) == counts.end())
                return fail("--lanes: '" + value + "' is not " + OneOf(counts));
            c.Lanes = std::stoi(value);
        } else if (name == "--banks") {
            const auto banks = ParseNumber(value, 1u << 24);
            if (!banks || *banks < 2) return fail("--banks: '" + value + "' is not a whole number from 2 up");
            c.Banks = static_cast<int>(*banks);
        } else if (name == "--format") {
            const std::vector<std::string> formats = FormatNames();
            if (StylesOf(value).empty()) {
                // An extension names the format it chooses ("mi" is Gowin's,
                // not "mif"); binary is the input's name for bin.
                const std::string byExtension = value == "binary" ? "bin" : FormatOfPath("x." + value);
                return fail("--format: '" + value + "' is not " + OneOf(formats) +
                            (byExtension.empty() ? DidYouMean(value, formats) : "; did you mean '" + byExtension + "'?"));
            }
            c.Format = value;
            formatGiven = true;
        } else if (name == "--input") {
            const std::vector<std::string> inputs = InputFormats();
            if (std::find(inputs.begin(), inputs.end(), value) == inputs.end())
                return fail("--input: '" + value + "' is not " + OneOf(inputs) + DidYouMean(value, inputs));
            c.InputFormat = value;
            c.DetectInput = false;
        } else if (name == "--load") {
            const auto load = ParseNumber(value, 0xFFFFFFFFull);
            if (!load) return fail("--load: '" + value + "' is not an address from 0 to 0xFFFFFFFF");
            c.Load = static_cast<std::uint32_t>(*load);
            loadGiven = true;
        } else if (name == "--base") {
            const auto base = ParseNumber(value, 0xFFFFFFFFull);
            if (!base) return fail("--base: '" + value + "' is not an address from 0 to 0xFFFFFFFF");
            c.Base = static_cast<std::uint32_t>(*base);
        } else if (name == "--fill") {
            const auto fill = ParseNumber(value, 255);
            if (!fill) return fail("--fill: '" + value + "' is not a byte value from 0 to 255 (0xFF)");
            c.Fill = static_cast<int>(*fill);
        } else {
            c.EntityName = value;
        }
    }
    TConversionOptions& c = options.Conversion;
    std::string theFormat = "the " + c.Format + " format";
    if (!formatGiven && paths.size() >= 2 && paths.back() != "-")
        if (const std::string format = FormatOfPath(paths.back()); !format.empty()) {
            c.Format = format;
            theFormat = "the " + format + " format, chosen by OUTPUT's extension,";
        }
    const std::vector<std::string> styles = StylesOf(c.Format);
    const bool styled = styles.front() != "";
    bool named = false; // the writers of the format name a design unit
    bool skips = false; // the format may leave out the fill
    bool bytes = false; // the format writes bytes, no words
    for (const TFormatName& format : OutputFormats()) {
        named |= format.Format == c.Format && format.NamesDesign;
        skips |= format.Format == c.Format && format.SkipsFill;
        bytes |= format.Format == c.Format && format.WritesBytes;
    }
    if (!styled && styleGiven) return fail("--style: " + theFormat + " has no style");
    if (!named && c.EntityName) return fail("--entity: " + theFormat + " names no design unit");
    if (!skips && c.SkipFill) return fail("--skip-fill: " + theFormat + " writes every address");
    // Lanes take a word's bytes by their significance; a whole image is its
    // bytes in address order, which is little-endian words.
    if (bytes && c.BigEndian && !c.Lanes && c.WordBits > 8)
        return fail("--endian: " + theFormat + " writes bytes in address order, not words");
    if (loadGiven && !InputTakesLoadAddress(c.InputFormat))
        return fail(c.DetectInput ? "--load: only binary input takes a load address; add --input binary"
                                  : "--load: the " + c.InputFormat + " input carries its own addresses");
    if (!styled) c.Style = "";
    if (styled && std::find(styles.begin(), styles.end(), c.Style) == styles.end())
        return fail("--style: " + NeitherNor(c.Style, styles));
    if (c.EntityName)
        if (const std::string problem = EntityNameProblem(c.Format, c.Style, *c.EntityName); !problem.empty())
            return fail("--entity: " + problem + "; choose another");
    const std::uint32_t wordBytes = static_cast<std::uint32_t>(c.WordBits / 8);
    if (c.MemoryBytes % wordBytes != 0)
        return fail("--size: " + std::to_string(c.MemoryBytes) + (c.MemoryBytes == 1 ? " byte" : " bytes") +
                    " is not a whole number of " + std::to_string(c.WordBits) + "-bit words");
    if (c.Lanes > static_cast<int>(wordBytes))
        return fail("--lanes: " + std::to_string(c.Lanes) + " lanes need words of at least " +
                    std::to_string(8 * c.Lanes) + " bits (--width)");
    if (paths.size() < 2) return fail("INPUT and OUTPUT are required");
    if (std::count(paths.begin(), paths.end() - 1, "-") > 1) return fail("INPUT - (standard input) is given twice");
    options.InputPath = paths[0];
    options.OutputPath = paths.back();
    c.ReadStandardInput = paths[0] == "-";
    // An OUTPUT that is where standard output goes (/dev/stdout) is written
    // as - is: replacing the file would lose what the shell appended to it.
    c.WriteStandardOutput = paths.back() == "-" || IsStandardOutput(paths.back());
    const std::string standardOutput = "OUTPUT " + paths.back() + " (standard output)";
    if (c.WriteStandardOutput && (c.Lanes || c.Banks))
        return fail("--lanes and --banks write several files, so " + standardOutput + " cannot be written");
    // A number's place in OUTPUT without the parts to number would be
    // written as it stands, braces and all.
    if (!c.Lanes && options.OutputPath.find("{lane}") != std::string::npos)
        return fail("OUTPUT has a place for {lane}, but there is no --lanes");
    if (!c.Banks && options.OutputPath.find("{bank}") != std::string::npos)
        return fail("OUTPUT has a place for {bank}, but there is no --banks");
    for (std::size_t k = 1; k + 1 < paths.size(); ++k)
        c.MoreInputs.push_back({paths[k] == "-" ? StandardInputName : paths[k], paths[k] == "-"});
    if (c.WriteStandardOutput) {
        // No file name to take the design's name from, nor a place beside
        // it for a second file.
        for (const TFormatName& name : OutputFormats()) {
            if (name.Format != c.Format || name.Style != c.Style) continue;
            if (name.NamesDesign && !c.EntityName)
                return fail(standardOutput + " needs --entity for the " + c.Format + " format");
            if (name.SecondFile)
                return fail("--style " + c.Style + ": the " + c.Format +
                            " format writes a second file beside OUTPUT, so " + standardOutput + " cannot be written");
        }
    }
    return options;
}

int RunCli(const TCliOptions& options)
{
    switch (options.Action) {
    case TCliOptions::TAction::Help:
        WriteConsoleText(stdout, Usage());
        return 0;
    case TCliOptions::TAction::Version:
        WriteConsoleText(stdout, VersionText("romwright-cli", ROMWRIGHT_VERSION));
        return 0;
    case TCliOptions::TAction::UsageError:
        WriteConsoleText(stderr, "romwright-cli: " + options.Error + "\nTry 'romwright-cli --help'.\n");
        return 2;
    case TCliOptions::TAction::Convert:
        break;
    }
    const TConversionOptions& c = options.Conversion;
    // A path the system refuses is told in its words, as cat and srec_cat
    // tell it; the run's own texts are the window's.
    const auto refused = [](const std::string& path, const std::string& problem) {
        WriteConsoleText(stderr, "romwright-cli: " + path + ": " + problem + "\n");
        return 1;
    };
    if (!c.ReadStandardInput)
        if (const std::string problem = InputPathProblem(options.InputPath); !problem.empty())
            return refused(options.InputPath, problem);
    for (const TMoreInput& more : c.MoreInputs)
        if (!more.StandardInput)
            if (const std::string problem = InputPathProblem(more.Path); !problem.empty())
                return refused(more.Path, problem);
    if (!c.WriteStandardOutput)
        if (const std::string problem = OutputPathProblem(options.OutputPath); !problem.empty())
            return refused(options.OutputPath, problem);
    const std::string input = c.ReadStandardInput ? StandardInputName : options.InputPath;
    // The design's name from OUTPUT's name less its extension; one that will
    // not do is told with why, and the way out. Parts are named after their
    // own files by the run.
    TConversionOptions run = c;
    if (!run.EntityName && !run.WriteStandardOutput && !run.Lanes && !run.Banks) {
        const std::string name = DesignNameOfPath(run.Format, run.Style, options.OutputPath);
        if (const std::string problem = EntityNameProblem(run.Format, run.Style, name); !problem.empty()) {
            WriteConsoleText(stderr, "romwright-cli: " + (name.empty() ? "OUTPUT's name gives no design name; choose one"
                                                                       : problem + "; choose another") +
                                         " with --entity NAME\n");
            return 1;
        }
        if (!name.empty()) run.EntityName = name;
    }
    const auto result = RunConversion(input, options.OutputPath, run);
    const auto inputName = [&](std::size_t k) { return k == 0 ? input : c.MoreInputs[k - 1].Path; };
    for (std::size_t k = 0; k < result.Warnings.size(); ++k)
        WriteConsoleText(stderr, "romwright-cli: warning: " + inputName(result.WarningInputs[k]) + ": " +
                                     result.Warnings[k] + "\n");
    if (result.Outcome == TRunOutcome::Written) {
        // Standard output holds the text alone.
        if (!options.Quiet && !c.WriteStandardOutput) WriteConsoleText(stdout, result.Text + "\n");
        return 0;
    }
    std::string message = "romwright-cli: ";
    if (result.InInput)
        message += inputName(result.Input) + (result.Line ? ":" + std::to_string(result.Line) : std::string()) + ": " + result.Problem;
    else
        message += result.Text;
    message += "\n";
    // The way out, where the run saw one.
    if (!result.PassedOver.empty())
        message += "romwright-cli: note: " + inputName(result.PassedOverInput) + " has " + result.PassedOver +
                   ", which only --extended honours\n";
    else if (!result.InputLooksLike.empty())
        message += "romwright-cli: note: " + inputName(result.Input) +
                   (result.InputLooksLike == "binary" ? " is not text: --input binary reads it byte for byte"
                    : result.InputLooksLike == "ihex" ? " begins as Intel HEX does: --input ihex reads it"
                    : result.InputLooksLike == "srec" ? " begins as S-records do: --input srec reads it"
                                                      : " begins as an ELF file does: --input elf reads it") +
                   "\n";
    else if (result.LowestData)
        // A base on a word's first byte, or every word straddles two.
        message += "romwright-cli: note: the data starts at 0x" + HexText(*result.LowestData) + ": try --base 0x" +
                   HexText(*result.LowestData & ~static_cast<std::uint32_t>(c.WordBits / 8 - 1)) + "\n";
    WriteConsoleText(stderr, message);
    return 1;
}

} // namespace romwright::cli
