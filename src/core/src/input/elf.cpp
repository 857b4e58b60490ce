#include "input/elf.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>

#include "input/address_map.hpp"
#include "input/record_rules.hpp"
#include "rom_image.hpp"
#include "romwright/errors.hpp"
#include "romwright/text.hpp"

namespace romwright {

namespace {

constexpr char Magic[] = {0x7F, 'E', 'L', 'F'};
constexpr std::uint32_t PtLoad = 1;
constexpr std::uint16_t PnXnum = 0xFFFF; // the count is section header 0's sh_info
constexpr std::uint64_t FourGiB = std::uint64_t{1} << 32;

// Where an ELF class keeps what the reading needs.
struct TLayout {
    std::size_t HeaderBytes;
    std::size_t PhOff, ShOff, PhEntSize, PhNum, ShEntSize; // in the ELF header
    std::size_t PhBytes;                                    // a program header's fields
    std::size_t Type, Offset, PAddr, FileSize, MemSize, Word; // in a program header
    std::size_t ShInfo;                                     // in a section header
};
constexpr TLayout Elf32{52, 28, 32, 42, 44, 46, 32, 0, 4, 12, 16, 20, 4, 28};
constexpr TLayout Elf64{64, 32, 40, 54, 56, 58, 56, 0, 8, 24, 32, 40, 8, 44};

std::string Hex(std::uint64_t value) { return "0x" + HexText(value); }

std::string Bytes(std::uint64_t count) { return std::to_string(count) + (count == 1 ? " byte" : " bytes"); }

// An ELF address as a 32-bit input address: a sign-extended 32-bit one is
// its low half, as objcopy reads it; none for any other past 4 GiB.
std::optional<std::uint32_t> InputAddress(std::uint64_t address)
{
    if (address < FourGiB || address >= 0xFFFFFFFF80000000) return static_cast<std::uint32_t>(address);
    return std::nullopt;
}

// The ROM address of an input address: the base is ROM address 0.
std::int64_t RomAddress(std::uint32_t address, const TReadOptions& options)
{
    const TAddressMap map(options);
    const std::int64_t rom = map.Rom(address);
    if (rom < 0 && !map.Crops()) map.ThrowBelowBase(rom);
    return rom;
}

struct TSegment {
    std::uint64_t Index, Type, Offset, PAddr, FileSize, MemSize;

    // "Segment 2 (offset 0x1000, 4096 bytes)", or with its load address.
    std::string Named(const char* what, std::uint64_t value) const
    {
        return "Segment " + std::to_string(Index) + " (" + what + " " + Hex(value) + ", " + Bytes(FileSize) + ")";
    }
};

class TElfReader {
public:
    TElfReader(TInputSource& source, std::span<char> block, TRomImage& image, const TReadOptions& options)
        : source_(source), block_(block), image_(image), options_(options)
    {
    }

    void Read()
    {
        ReadHeader();
        // Every header is checked before a byte is loaded: a broken ELF
        // stops the run whole, whatever segment is broken.
        ForEachLoad([this](const TSegment& segment) { Check(segment); });
        ForEachLoad([this](const TSegment& segment) { Load(segment); });
    }

private:
    std::uint64_t Field(const unsigned char* p, std::size_t bytes) const
    {
        std::uint64_t value = 0;
        for (std::size_t k = 0; k < bytes; ++k) value |= std::uint64_t{p[big_ ? bytes - 1 - k : k]} << (8 * k);
        return value;
    }
    std::uint64_t Word(const unsigned char* p) const { return Field(p, layout_->Word); }

    [[noreturn]] void PastEnd(const std::string& what) const
    {
        throw ERomwrightError(what + " runs past the end of the file (" + Bytes(source_.Size()) + ")");
    }

    void ReadHeader()
    {
        std::array<unsigned char, 64> header{};
        const std::size_t got = source_.ReadAt(0, reinterpret_cast<char*>(header.data()), header.size());
        if (got < sizeof Magic || std::memcmp(header.data(), Magic, sizeof Magic) != 0)
            throw ERomwrightError("The file \"" + std::string(source_.Name()) +
                                  "\" is not an ELF file: it does not begin with 7F 45 4C 46");
        if (got > 4 && header[4] != 1 && header[4] != 2)
            throw ERomwrightError("The ELF class is " + std::to_string(header[4]) +
                                  ", neither 1 (32-bit) nor 2 (64-bit)");
        if (got > 5 && header[5] != 1 && header[5] != 2)
            throw ERomwrightError("The ELF byte order is " + std::to_string(header[5]) +
                                  ", neither 1 (little-endian) nor 2 (big-endian)");
        layout_ = got > 4 && header[4] == 2 ? &Elf64 : &Elf32;
        big_ = got > 5 && header[5] == 2;
        if (got < layout_->HeaderBytes)
            PastEnd("The ELF header (" + Bytes(layout_->HeaderBytes) + ")");

        phOff_ = Word(&header[layout_->PhOff]);
        phEntSize_ = Field(&header[layout_->PhEntSize], 2);
        phNum_ = Field(&header[layout_->PhNum], 2);
        const std::uint64_t shOff = Word(&header[layout_->ShOff]);
        if (phNum_ == PnXnum && shOff != 0) {
            // More program headers than the field holds: their count is
            // in the first section header.
            const std::uint64_t shEntSize = Field(&header[layout_->ShEntSize], 2);
            const std::string what = "The section header that counts the program headers (offset " + Hex(shOff) +
                                     ", " + Bytes(layout_->ShInfo + 4) + ")";
            if (shEntSize < layout_->ShInfo + 4)
                throw ERomwrightError("The ELF section header size is " + Bytes(shEntSize) + ", less than the " +
                                      std::to_string(layout_->ShInfo + 4) + " the program header count needs");
            unsigned char info[4];
            const std::uint64_t size = source_.Size();
            if (shOff > size || size - shOff < layout_->ShInfo + 4 ||
                source_.ReadAt(shOff + layout_->ShInfo, reinterpret_cast<char*>(info), 4) != 4)
                PastEnd(what);
            phNum_ = Field(info, 4);
        }
        if (phNum_ == 0) return;
        if (phEntSize_ < layout_->PhBytes)
            throw ERomwrightError("The ELF program header size is " + Bytes(phEntSize_) + ", less than the " +
                                  std::to_string(layout_->PhBytes) + " of an ELF" +
                                  (layout_ == &Elf64 ? "64" : "32") + " program header");
        // At most 2^32 headers of at most 2^16 bytes: the product fits.
        const std::uint64_t size = source_.Size(), all = phNum_ * phEntSize_;
        if (phOff_ > size || all > size - phOff_)
            PastEnd("The program header table (offset " + Hex(phOff_) + ", " + std::to_string(phNum_) + " of " +
                    Bytes(phEntSize_) + ")");
    }

    // Calls visit for every loadable segment with file bytes, in order.
    // The headers are read through the block, many at a time, and taken
    // out of it before visit reads segments through it.
    template <class TVisit>
    void ForEachLoad(TVisit visit)
    {
        if (phNum_ == 0) return; // and the header size may be anything
        constexpr std::uint64_t Batch = 64;
        std::array<TSegment, Batch> segments;
        const bool inBlock = block_.size() >= phEntSize_;
        const std::uint64_t perRead = inBlock ? std::min(Batch, block_.size() / phEntSize_) : 1;
        std::array<unsigned char, 64> one{};
        for (std::uint64_t first = 0; first < phNum_;) {
            const std::uint64_t count = std::min(perRead, phNum_ - first);
            const auto bytes = static_cast<std::size_t>(inBlock ? count * phEntSize_ : layout_->PhBytes);
            auto* const into = inBlock ? reinterpret_cast<unsigned char*>(block_.data()) : one.data();
            // A file cut short since it was measured.
            if (source_.ReadAt(phOff_ + first * phEntSize_, reinterpret_cast<char*>(into), bytes) != bytes)
                PastEnd("Program header " + std::to_string(first));
            for (std::uint64_t k = 0; k < count; ++k) {
                const unsigned char* const p = into + k * phEntSize_;
                segments[k] = {first + k,
                               Field(p + layout_->Type, 4),
                               Word(p + layout_->Offset),
                               Word(p + layout_->PAddr),
                               Word(p + layout_->FileSize),
                               Word(p + layout_->MemSize)};
            }
            for (std::uint64_t k = 0; k < count; ++k)
                if (segments[k].Type == PtLoad && segments[k].FileSize != 0) visit(segments[k]);
            first += count;
        }
    }

    void Check(const TSegment& segment) const
    {
        const std::uint64_t size = source_.Size();
        if (segment.Offset > size || segment.FileSize > size - segment.Offset)
            PastEnd(segment.Named("offset", segment.Offset));
        if (segment.FileSize > segment.MemSize)
            throw ERomwrightError(segment.Named("offset", segment.Offset) + " holds more bytes in the file than the " +
                                  Bytes(segment.MemSize) + " it takes in memory");
        const std::optional<std::uint32_t> address = InputAddress(segment.PAddr);
        if (!address || segment.FileSize > FourGiB - *address)
            throw ERomwrightError(segment.Named("load address", segment.PAddr) + " ends past 4 GiB");
    }

    void Load(const TSegment& segment)
    {
        // What the image and the base refuse is told of the segment.
        const auto named = [&segment](const auto& step) {
            try {
                step();
            } catch (const EInputError& e) {
                EInputError named(segment.Named("load address", segment.PAddr) + ": " + e.what());
                named.AboutAddresses = e.AboutAddresses;
                throw named;
            } catch (const ERomwrightError& e) {
                throw ERomwrightError(segment.Named("load address", segment.PAddr) + ": " + e.what());
            }
        };
        std::int64_t first = 0;
        named([&] { first = RomAddress(*InputAddress(segment.PAddr), options_); });
        // Past the image's capacity only the highest address counts (such a
        // run is refused as too small): nothing there is read.
        const std::uint64_t kept =
            first >= image_.Capacity()
                ? 0
                : std::min<std::uint64_t>(segment.FileSize, static_cast<std::uint64_t>(image_.Capacity() - first));
        for (std::uint64_t done = 0; done < kept;) {
            const auto want = static_cast<std::size_t>(
                std::min<std::uint64_t>({kept - done, block_.size(), std::max<std::uint64_t>(ReadWindow, done / 4)}));
            // A file cut short since it was measured.
            if (source_.ReadAt(segment.Offset + done, block_.data(), want) != want)
                PastEnd(segment.Named("offset", segment.Offset));
            named([&] {
                image_.Put(first + static_cast<std::int64_t>(done), reinterpret_cast<const unsigned char*>(block_.data()),
                           want);
            });
            done += want;
        }
        if (kept < segment.FileSize && options_.Crop) {
            image_.LeaveOut(segment.FileSize - kept, first + static_cast<std::int64_t>(kept));
        } else if (kept < segment.FileSize) {
            // Past the capacity a put keeps nothing but where the data
            // reaches, which the run's messages name.
            const unsigned char any = 0;
            if (kept == 0) image_.Put(first, &any, 1);
            image_.Put(first + static_cast<std::int64_t>(segment.FileSize) - 1, &any, 1);
        }
    }

    TInputSource& source_;
    std::span<char> block_;
    TRomImage& image_;
    const TReadOptions& options_;
    const TLayout* layout_ = &Elf32;
    bool big_ = false;
    std::uint64_t phOff_ = 0, phEntSize_ = 0, phNum_ = 0;
};

} // namespace

bool StartsAsElf(std::string_view bytes)
{
    return bytes.size() >= sizeof Magic && std::memcmp(bytes.data(), Magic, sizeof Magic) == 0;
}

void ReadElf(TInputSource& source, std::span<char> block, TRomImage& image, const TReadOptions& options)
{
    if (block.empty()) throw std::invalid_argument("empty read block");
    TElfReader(source, block, image, options).Read();
}

} // namespace romwright
