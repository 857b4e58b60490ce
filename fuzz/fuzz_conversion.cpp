// Arbitrary bytes as the input file of a whole run, at every memory size:
// the run ends with one outcome, small and large read blocks agree (lines
// whole or in pieces), and a written file is the complete document with
// unique in-memory addresses.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include <unistd.h>

#include "romwright/conversion.hpp"
#include "romwright/memory_sizes.hpp"
#include "rom_test.hpp"
#include "run_seams.hpp"
#include "temp_dir.hpp"

using namespace romwright;
using detail::TRunTuning;

namespace {

// tmpfs where there is one: a disk makes the many small writes slow.
const std::string& WorkDir()
{
    static const std::string dir = [] {
        const std::filesystem::path base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
        const auto path = base / ("romwright-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        return path.string();
    }();
    return dir;
}

void CheckDocument(const std::string& text, int index)
{
    const TMemorySize& size = MemorySizeFromIndex(index);
    // The head and the tail are those of an empty memory.
    static const test::TTestImage empty(1);
    const std::string bare = test::WriterText("vhdl", "case", empty, {"rom", size.AddrSize, 0});
    const std::size_t split = bare.find("      when others");
    const std::string head = bare.substr(0, split), tail = bare.substr(split);
    if (text.size() < head.size() + tail.size()) std::abort();
    if (text.compare(0, head.size(), head) != 0) std::abort();
    if (text.compare(text.size() - tail.size(), tail.size(), tail) != 0) std::abort();
    std::string_view branches(text);
    branches = branches.substr(head.size(), text.size() - head.size() - tail.size());
    std::set<long> seen;
    while (!branches.empty()) {
        const auto eol = branches.find("\r\n");
        if (eol == std::string_view::npos) std::abort();
        const std::string line(branches.substr(0, eol));
        branches.remove_prefix(eol + 2);
        long addr = -1;
        int value = -1;
        char end = 0;
        if (std::sscanf(line.c_str(), "      when %ld => MemData <= %d%c", &addr, &value, &end) != 3) std::abort();
        if (end != ';' || addr < 0 || addr >= size.MemorySizeBytes || value < 0 || value > 255) std::abort();
        if (line != "      when " + std::to_string(addr) + " => MemData <= " + std::to_string(value) + ";") std::abort();
        if (!seen.insert(addr).second) std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) return 0;
    const int index = data[0] % 10 - 1;
    const std::string in = WorkDir() + "/in.hex";
    const std::string out = WorkDir() + "/rom.vhd";
    {
        std::ofstream file(in, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }

    std::filesystem::remove(out);
    // The whole input fits one block here; the second run cuts it into tiny ones.
    TRunTuning whole;
    whole.ReadBlock = 8192;
    const TRunResult big = detail::RunConversion(in, out, test::WindowOptions(index), whole);
    const std::string bigText = big.Outcome == TRunOutcome::Written ? test::ReadFile(out) : std::string();
    if ((big.Outcome == TRunOutcome::Written) != std::filesystem::exists(out)) std::abort();
    if (big.Outcome == TRunOutcome::Written) CheckDocument(bigText, index);
    if (big.Text.empty()) std::abort();

    std::filesystem::remove(out);
    TRunTuning tiny;
    tiny.ReadBlock = 1 + data[0] / 10 % 8 * 9; // 1 to 64 bytes: lines cross blocks often
    const TRunResult small = detail::RunConversion(in, out, test::WindowOptions(index), tiny);
    if (small.Outcome != big.Outcome || small.Text != big.Text) {
        std::fprintf(stderr, "block %zu\nwhole: %s\npieces: %s\n", tiny.ReadBlock, big.Text.c_str(),
                     small.Text.c_str());
        std::abort();
    }
    if (big.Outcome == TRunOutcome::Written && test::ReadFile(out) != bigText) std::abort();
    return 0;
}
