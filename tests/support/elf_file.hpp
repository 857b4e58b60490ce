#pragma once
// ELF files made byte by byte for tests: a header, program headers right
// after it (or where PhOff says), then any bytes; every field can be set
// wrong on purpose.
#include <cstdint>
#include <string>
#include <vector>

namespace romwright::test {

struct TPh {
    std::uint32_t Type = 1; // PT_LOAD
    std::uint64_t Offset = 0, VAddr = 0, PAddr = 0, FileSize = 0, MemSize = 0;
};

// An ELF file: header, program headers at PhOff, then whatever Tail holds.
struct TElf {
    bool Is64 = false;
    bool Big = false;
    std::vector<TPh> Phs;
    std::uint64_t PhOff = 0; // 0: right after the header
    int PhEntSize = -1;      // -1: the class's own
    int PhNum = -1;          // -1: Phs.size()
    std::uint64_t ShOff = 0;
    int ShEntSize = 0;
    std::string Tail; // the bytes after the program headers

    std::size_t HeaderBytes() const { return Is64 ? 64 : 52; }
    std::size_t PhBytes() const { return Is64 ? 56 : 32; }
    // Where Tail starts in the file.
    std::uint64_t TailAt() const { return HeaderBytes() + Phs.size() * PhBytes(); }

    std::string Bytes() const
    {
        std::string out(HeaderBytes(), '\0');
        const auto put = [&](std::size_t at, std::uint64_t value, int bytes) {
            if (out.size() < at + bytes) out.resize(at + bytes, '\0');
            for (int k = 0; k < bytes; ++k)
                out[at + (Big ? bytes - 1 - k : k)] = static_cast<char>(value >> (8 * k));
        };
        const int word = Is64 ? 8 : 4;
        out.replace(0, 4, "\x7F" "ELF");
        out[4] = Is64 ? 2 : 1;
        out[5] = Big ? 2 : 1;
        out[6] = 1;
        put(16, 2, 2); // ET_EXEC
        put(Is64 ? 32 : 28, PhOff ? PhOff : HeaderBytes(), word);
        put(Is64 ? 40 : 32, ShOff, word);
        put(Is64 ? 54 : 42, PhEntSize >= 0 ? PhEntSize : PhBytes(), 2);
        put(Is64 ? 56 : 44, PhNum >= 0 ? PhNum : Phs.size(), 2);
        put(Is64 ? 58 : 46, ShEntSize, 2);
        for (std::size_t i = 0; i < Phs.size(); ++i) {
            const TPh& ph = Phs[i];
            const std::size_t at = HeaderBytes() + i * PhBytes();
            put(at, ph.Type, 4);
            if (Is64) {
                put(at + 8, ph.Offset, 8);
                put(at + 16, ph.VAddr, 8);
                put(at + 24, ph.PAddr, 8);
                put(at + 32, ph.FileSize, 8);
                put(at + 40, ph.MemSize, 8);
            } else {
                put(at + 4, ph.Offset, 4);
                put(at + 8, ph.VAddr, 4);
                put(at + 12, ph.PAddr, 4);
                put(at + 16, ph.FileSize, 4);
                put(at + 20, ph.MemSize, 4);
            }
        }
        out.resize(TailAt(), '\0');
        return out + Tail;
    }
};

} // namespace romwright::test
