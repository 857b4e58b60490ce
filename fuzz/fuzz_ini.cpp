// Arbitrary settings text: reads never fail, and after a write the key reads
// back as written while every other line of the text is still there.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

#include "romwright/app/ini_file.hpp"
#include "ini_writes.hpp"

using namespace romwright;
using test::IniReplace;

namespace {

std::map<std::string, int> Lines(std::string_view text)
{
    std::map<std::string, int> lines;
    while (!text.empty()) {
        const auto lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        ++lines[std::string(line)];
        if (lf == std::string_view::npos) break;
        text.remove_prefix(lf + 1);
    }
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    static const char* Keys[] = {"HexFileName", "VHDLFileName", "MemorySize", "hexfilename"};
    const std::string section = in.ConsumeBool() ? "Layout" : in.ConsumeRandomLengthString(16);
    const std::string key = in.ConsumeBool() ? Keys[in.ConsumeIntegralInRange(0, 3)] : in.ConsumeRandomLengthString(16);
    const std::string value = in.ConsumeRandomLengthString(64);
    const std::string content = in.ConsumeRemainingBytesAsString();

    (void)IniLookup(content, section, key);
    (void)IniStrToInt(content);
    (void)IniStrToInt(value);

    std::string written;
    try {
        written = IniReplace(content, section, key, value);
    } catch (const std::invalid_argument&) {
        return 0; // a name that could not be read back is refused, not written
    }
    const auto back = IniLookup(written, section, key);
    if (!back || *back != value) {
        std::fprintf(stderr, "section [%s] key [%s] value [%s]\ncontent [%s]\nwritten [%s]\nback [%s]\n",
                     section.c_str(), key.c_str(), value.c_str(), content.c_str(), written.c_str(),
                     back ? back->c_str() : "(none)");
        std::abort();
    }

    // At most the one line that held the key may be gone.
    const auto before = Lines(content);
    const auto after = Lines(written);
    int missing = 0;
    for (const auto& [line, count] : before) {
        const auto it = after.find(line);
        const int have = it == after.end() ? 0 : it->second;
        if (have < count) missing += count - have;
    }
    if (missing > 1) std::abort();

    // Several keys in one replacement: the text that writing them one after
    // another gives (where that keeps the text's line end), every key read
    // back.
    const std::string key2 = Keys[value.size() % 4], key3 = Keys[(value.size() + 1) % 4];
    const std::string value2 = value + "2", value3 = value.empty() ? "" : value.substr(1);
    const TIniPair pairs[] = {{key, value}, {key2, value2}, {key3, value3}};
    std::string batch;
    try {
        IniApplyEdits(content, IniPlanWrites(content, section, pairs), [&](std::string_view p) { batch += p; });
    } catch (const std::invalid_argument&) {
        return 0;
    }
    std::string sequential = content;
    for (const auto& [k, v] : pairs) sequential = IniReplace(sequential, section, k, v);
    if (content.find('\n') != std::string::npos && batch != sequential) {
        std::fprintf(stderr, "content [%s]\nbatch [%s]\nsequential [%s]\n", content.c_str(), batch.c_str(),
                     sequential.c_str());
        std::abort();
    }
    const auto same = [](std::string_view a, std::string_view b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
               });
    };
    for (const auto& [k, v] : pairs) {
        std::string_view expected;
        for (const auto& [k2, v2] : pairs)
            if (same(k, k2)) expected = v2; // of a key given twice the last value counts
        if (IniLookup(batch, section, k) != std::optional<std::string>(std::string(expected))) std::abort();
    }
    return 0;
}
