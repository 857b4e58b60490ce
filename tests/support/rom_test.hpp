#pragma once
// The core's parts as tests use them: an image that owns its storage and
// stops on two values as a run does, what an image holds, and a writer's
// whole text.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "input/address_map.hpp"
#include "input/record_rules.hpp"
#include "output/writer.hpp"
#include "romwright/conversion.hpp"
#include "rom_image.hpp"
#include "run_seams.hpp"

namespace romwright::test {

class TTestImage {
public:
    explicit TTestImage(int capacity)
        : storage_(std::make_unique<unsigned char[]>(TRomImage::StorageBytes(capacity))),
          image_(capacity, std::span<unsigned char>(storage_.get(), TRomImage::StorageBytes(capacity)),
                 TAddressMap::StopOnTwoValues, nullptr)
    {
    }
    TRomImage& operator*() { return image_; }
    TRomImage* operator->() { return &image_; }
    operator TRomImage&() { return image_; }
    operator const TRomImage&() const { return image_; }

private:
    std::unique_ptr<unsigned char[]> storage_;
    TRomImage image_;
};

// The options of the window's run.
inline TConversionOptions WindowOptions(int memorySizeIndex)
{
    TConversionOptions options;
    options.MemorySizeIndex = memorySizeIndex;
    return options;
}

// The value at addr, or -1 when the image holds none.
inline int ValueAt(const TRomImage& image, std::int64_t addr)
{
    if (addr < 0) return -1;
    const unsigned value = image.ValueOr(static_cast<std::uint64_t>(addr), 256);
    return value == 256 ? -1 : static_cast<int>(value);
}

// What image holds: its runs as "<first>: <bytes>", joined by " | ", "max
// <a>" when its highest address is beyond what it keeps, and "! <error>".
inline std::string Outcome(const TRomImage& image, const std::string& error)
{
    std::string text;
    const auto add = [&](const std::string& part) { text += (text.empty() ? "" : " | ") + part; };
    for (const TRomImage::TRun& run : image.Runs()) {
        std::string part = std::to_string(run.First) + ":";
        for (const unsigned char byte : image.Values(run)) part += " " + Hex2(byte);
        add(part);
    }
    if (image.MaxAddr() >= image.Capacity()) add("max " + std::to_string(image.MaxAddr()));
    if (!error.empty()) text += (text.empty() ? "! " : " ! ") + error;
    return text;
}

// The whole text of format and style for image.
inline std::string WriterText(std::string_view format, std::string_view style, const TRomImage& image,
                              const TWriterSetup& setup)
{
    const TWriterEntry* entry = FindWriter(format, style);
    if (!entry) throw std::invalid_argument("no such writer");
    std::string text;
    char buffer[32 * 1024];
    entry->Make(image, setup)->Write([&](std::string_view piece) { text.append(piece); }, buffer, nullptr);
    return text;
}

// A writer's text made through a buffer of size bytes that guard bytes
// follow, which no store may reach; Problem is empty when the guard held and
// every piece but the last filled the buffer.
struct TPiecesText {
    std::string Text;
    std::string Problem;
};
inline TPiecesText PiecesText(const TRomWriter& writer, std::size_t size)
{
    constexpr std::size_t Guard = 256;
    constexpr char Mark = '\xA5'; // no writer's text holds it
    std::vector<char> buffer(size + Guard, Mark);
    TPiecesText result;
    bool shortPiece = false;
    writer.Write(
        [&](std::string_view piece) {
            if (shortPiece) result.Problem = "a short piece before the last";
            shortPiece = piece.size() < size;
            result.Text.append(piece);
        },
        std::span<char>(buffer.data(), size), nullptr);
    if (std::any_of(buffer.begin() + static_cast<std::ptrdiff_t>(size), buffer.end(), [](char c) { return c != Mark; }))
        result.Problem = "a store past the buffer's end";
    return result;
}

} // namespace romwright::test
