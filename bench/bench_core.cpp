// RunConversion on a 32 KiB random image (16-byte records, fixed seed), size
// index 8. The argument repeats the image's data records that many times, so
// /1 shows a whole run as a user has it and larger values show the reading
// rate apart from the fixed cost of writing the 32768 branches.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "hex_record.hpp"
#include "romwright/conversion.hpp"
#include "temp_dir.hpp"

namespace fs = std::filesystem;

namespace {

constexpr int ImageBytes = 32 * 1024;

void BM_RunConversion(benchmark::State& state)
{
    const int repeats = static_cast<int>(state.range(0));
    romwright::test::TTempDir dir("romwright-bench-");
    const fs::path in = dir.Path() / "image.hex";
    const fs::path out = dir.Path() / "rom.vhd";

    std::mt19937 random(32768);
    unsigned char bytes[ImageBytes];
    for (auto& b : bytes) b = static_cast<unsigned char>(random() & 0xFF);
    std::string records;
    for (int a = 0; a < ImageBytes; a += 16) records += romwright::test::HexRecord(a, {bytes + a, 16}) + "\n";
    {
        std::ofstream hex(in, std::ios::binary);
        for (int i = 0; i < repeats; ++i) hex << records;
        hex << ":00000001FF\n";
    }
    const auto inBytes = static_cast<std::int64_t>(fs::file_size(in));

    for (auto _ : state) {
        const auto result = romwright::RunConversion(in.string(), out.string(), 8);
        if (result.Outcome != romwright::TRunOutcome::Written) {
            state.SkipWithError(result.Text.c_str());
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * inBytes);
}

} // namespace

BENCHMARK(BM_RunConversion)->Arg(1)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
