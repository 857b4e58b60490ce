#include "options.hpp"

#include "romwright/platform/console.hpp"
#include "romwright/text.hpp"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace romwright::cli {

const char* const Usage =
    "Usage: romwright-cli [OPTION]... INPUT OUTPUT\n"
    "Converts the data records of the Intel HEX file INPUT into a VHDL ROM in OUTPUT.\n"
    "The entity is named after OUTPUT's file name less its last four characters.\n"
    "\n"
    "  --size SIZE      memory size: 128, 256, 512, 1k, 2k, 4k, 8k, 16k or 32k\n"
    "                   (k = 1024; byte counts 1024 to 32768 also work), or auto:\n"
    "                   the smallest that holds the highest address; default 128\n"
    "  --style STYLE    case: one case branch per byte, tri-state output (default);\n"
    "                   sync: adds a Clk input first and reads a constant array on\n"
    "                   its rising edge when ReadEnable is '1', for block RAM\n"
    "  --base ADDR      input address ADDR is ROM address 0; data below it is an error\n"
    "  --extended       honour extended segment (02) and linear (04) address records\n"
    "  --fill BYTE      the value of every address without data; default 0\n"
    "  --strict         every line must be a well-formed record with a valid checksum;\n"
    "                   the first bad line stops the run with \"line N: ...\"\n"
    "  --entity NAME    the entity name, instead of OUTPUT's file name\n"
    "  --help           show this help\n"
    "  --version        show the version\n"
    "\n"
    "Numbers are decimal or 0x hexadecimal. An OUTPUT whose bytes would not change\n"
    "is left untouched, its modification time too, so make does not rebuild.\n"
    "\n"
    "Exit status: 0 written, 1 nothing written (message on stderr), 2 usage error.\n";

namespace {

// The memory size list's index for a size text.
std::optional<int> IndexForSize(std::string_view text)
{
    static constexpr std::string_view Short[] = {"128", "256", "512", "1k", "2k", "4k", "8k", "16k", "32k"};
    for (int i = 0; i < 9; ++i) {
        if (text == Short[i]) return i;
        std::string upper(Short[i]);
        if (upper.back() == 'k') {
            upper.back() = 'K';
            if (text == upper) return i;
        }
    }
    if (const auto bytes = ParseNumber(std::string(text), 32768))
        for (int i = 0; i < 9; ++i)
            if (*bytes == static_cast<unsigned long long>(128 << i)) return i;
    return std::nullopt;
}

} // namespace

std::optional<unsigned long long> ParseNumber(const std::string& text, unsigned long long max)
{
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string_view digits = hex ? std::string_view(text).substr(2) : std::string_view(text);
    if (digits.empty()) return std::nullopt;
    unsigned long long value = 0;
    for (const char c : digits) {
        const unsigned d = HexDigitValue(c);
        if (d >= (hex ? 16u : 10u)) return std::nullopt;
        value = value * (hex ? 16 : 10) + d;
        if (value > max) return std::nullopt;
    }
    return value;
}

TCliOptions ParseArguments(const std::vector<std::string>& args)
{
    TCliOptions options;
    const auto fail = [&](std::string why) {
        options.Action = TCliOptions::TAction::UsageError;
        options.Error = std::move(why);
        return options;
    };
    std::vector<std::string> paths;
    bool optionsDone = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsDone || arg.size() < 2 || arg[0] != '-') {
            paths.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsDone = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            options.Action = TCliOptions::TAction::Help;
            return options;
        }
        if (arg == "--version") {
            options.Action = TCliOptions::TAction::Version;
            return options;
        }
        if (arg == "--extended" || arg == "--strict") {
            (arg == "--extended" ? options.Conversion.Extended : options.Conversion.Strict) = true;
            continue;
        }
        // Options with a value, as "--name VALUE" or "--name=VALUE".
        const std::string name = arg.substr(0, arg.find('='));
        static constexpr std::string_view WithValue[] = {"--size", "--style", "--base", "--fill", "--entity"};
        if (std::find(std::begin(WithValue), std::end(WithValue), name) == std::end(WithValue))
            return fail("unknown option '" + arg + "'");
        std::string value;
        if (name.size() < arg.size()) {
            value = arg.substr(name.size() + 1);
        } else {
            if (i + 1 >= args.size()) return fail(name + " needs a value");
            value = args[++i];
        }
        TConversionOptions& c = options.Conversion;
        if (name == "--size") {
            if (value == "auto") {
                c.AutoSize = true;
            } else if (const auto index = IndexForSize(value)) {
                c.AutoSize = false;
                c.MemorySizeIndex = *index;
            } else {
                return fail("--size: unknown memory size '" + value + "'");
            }
        } else if (name == "--style") {
            if (value == "case")
                c.Style = TVhdlStyle::Case;
            else if (value == "sync")
                c.Style = TVhdlStyle::Sync;
            else
                return fail("--style: '" + value + "' is neither case nor sync");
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
    if (paths.size() > 2) return fail("too many arguments");
    if (paths.size() != 2) return fail("INPUT and OUTPUT are required");
    options.InputPath = paths[0];
    options.OutputPath = paths[1];
    return options;
}

int RunCli(const TCliOptions& options)
{
    switch (options.Action) {
    case TCliOptions::TAction::Help:
        WriteConsoleText(stdout, Usage);
        return 0;
    case TCliOptions::TAction::Version:
        WriteConsoleText(stdout, "romwright-cli " ROMWRIGHT_VERSION "\n");
        return 0;
    case TCliOptions::TAction::UsageError:
        WriteConsoleText(stderr, "romwright-cli: " + options.Error + "\n" + Usage);
        return 2;
    case TCliOptions::TAction::Convert:
        break;
    }
    const auto result = RunBuildConversion(options.InputPath, options.OutputPath, options.Conversion);
    if (result.Outcome == TRunOutcome::Written) {
        WriteConsoleText(stdout, result.Text + "\n");
        return 0;
    }
    WriteConsoleText(stderr, result.Text + "\n");
    return 1;
}

} // namespace romwright::cli
