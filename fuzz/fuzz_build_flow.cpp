// Arbitrary bytes as the input of a build-flow run with options taken from
// the first bytes (input format, word shape, output format and size among
// them): with no option it writes what the plain run writes; small and large
// read blocks agree; a strict run that writes, writes what the lenient one
// does.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "romwright/conversion.hpp"
#include "run_seams.hpp"

using namespace romwright;

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const std::string& WorkDir()
{
    static const std::string dir = [] {
        const std::filesystem::path base =
            std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
        const auto path = base / ("romwright-fuzz-flow-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        return path.string();
    }();
    return dir;
}

struct TOutcome {
    TRunResult Result;
    std::string Text;
};

TOutcome Run(const std::string& in, const std::string& out, const TConversionOptions& options, std::size_t block)
{
    std::filesystem::remove(out);
    detail::TRunTuning tuning;
    tuning.ReadBlock = block;
    TOutcome o{detail::RunConversion(in, out, options, tuning), {}};
    if ((o.Result.Outcome == TRunOutcome::Written) != std::filesystem::exists(out)) std::abort();
    if (o.Result.Outcome == TRunOutcome::Written) o.Text = ReadAll(out);
    return o;
}

bool Same(const TOutcome& a, const TOutcome& b)
{
    return a.Result.Outcome == b.Result.Outcome && a.Result.Text == b.Result.Text && a.Text == b.Text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4) return 0;
    TConversionOptions options;
    const unsigned flags = data[0];
    options.MemorySizeIndex = data[1] % 9;
    options.AutoSize = flags & 1;
    options.Style = flags & 2 ? "sync" : "case";
    options.KeepUnchangedOutput = true;
    options.Extended = flags & 4;
    options.Strict = flags & 8;
    options.Fill = flags & 16 ? data[2] : 0;
    options.Base = flags & 32 ? static_cast<std::uint32_t>(data[2]) << (flags >> 6) * 4 : 0;
    const std::size_t tiny = 1 + data[2] % 40;
    const unsigned shape = data[3];
    static const char* const Inputs[] = {"ihex", "srec", "binary", "ihex"};
    options.InputFormat = Inputs[shape & 3];
    options.WordBits = 8 << (shape >> 2 & 3);
    options.BigEndian = shape & 16;
    if (shape & 32) {
        options.Format = "mem";
        options.Style = "";
    }
    // A size by byte count, whole words or not.
    if (shape & 64) options.MemoryBytes = (1u + data[1]) * (data[1] & 1 ? 24u : 16u);
    options.Load = shape & 128 ? static_cast<std::uint32_t>(data[2]) << (flags >> 6) * 4 : 0;

    const std::string in = WorkDir() + "/in.hex";
    const std::string out = WorkDir() + "/rom.vhd";
    {
        std::ofstream file(in, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data + 4), static_cast<std::streamsize>(size - 4));
    }

    const TOutcome whole = Run(in, out, options, 8192);
    if (whole.Result.Text.empty()) std::abort();
    if (!options.Strict) {
        // Strict runs refuse lines in pieces; lenient ones read them alike.
        const TOutcome pieces = Run(in, out, options, tiny);
        if (!Same(whole, pieces)) {
            std::fprintf(stderr, "block %zu\nwhole: %s\npieces: %s\n", tiny, whole.Result.Text.c_str(),
                         pieces.Result.Text.c_str());
            std::abort();
        }
    } else if (whole.Result.Outcome == TRunOutcome::Written) {
        TConversionOptions lenient = options;
        lenient.Strict = false;
        if (!Same(whole, Run(in, out, lenient, 8192))) std::abort();
    }
    if ((flags & 0x3F) == 0 && shape == 0) {
        // No option: the plain run's text, byte for byte.
        std::filesystem::remove(out);
        const TRunResult plain = RunConversion(in, out, options.MemorySizeIndex);
        const std::string text = plain.Outcome == TRunOutcome::Written ? ReadAll(out) : std::string();
        if (plain.Outcome != whole.Result.Outcome || plain.Text != whole.Result.Text || text != whole.Text)
            std::abort();
    }
    // Run again over the written output: left alone, the same result.
    if (whole.Result.Outcome == TRunOutcome::Written) {
        std::filesystem::remove(out);
        Run(in, out, options, 8192);
        detail::TRunTuning tuning;
        tuning.ReadBlock = 8192;
        const TRunResult again = detail::RunConversion(in, out, options, tuning);
        if (again.Outcome != whole.Result.Outcome || again.Text != whole.Result.Text || ReadAll(out) != whole.Text)
            std::abort();
    }
    return 0;
}
