#pragma once
// One run's memory: the ROM image's storage, then the read block, whose
// first ReadWindow bytes the writer takes over once the input is read,
// and whose next CompareBytes then hold what is read of an existing output.
// A page touched for the first time costs a run more than the work done on
// it, so a run touches as few as it can, and maps those it will need in one
// call rather than one fault each.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>

#include "input/source.hpp"
#include "romwright/platform/files.hpp"
#include "rom_image.hpp"

namespace romwright::detail {

struct TAlignedDelete {
    std::size_t align = 1;
    void operator()(char* p) const { ::operator delete[](p, std::align_val_t{align}); }
};

class TRunBuffer {
public:
    TRunBuffer(std::size_t readBlock, int imageCapacity, std::uint64_t inputSize)
        : imageBytes_(RoundUp(TRomImage::StorageBytes(imageCapacity), 64)), readBlock_(readBlock)
    {
        // The reads fill the window up to the input's size. The image's
        // pages are mapped ahead only for an input at least their size,
        // which can fill much of them (a full image takes about three times
        // its size in records); a sparse one touches a page here and there.
        // A large block mapped ahead comes in whole large pages.
        const std::size_t window = static_cast<std::size_t>(std::min<std::uint64_t>(ReadWindow, inputSize));
        const bool dense = inputSize >= imageBytes_;
        const std::size_t used = imageBytes_ + std::max(readBlock, ReadWindow + CompareBytes);
        const std::size_t align = dense && imageBytes_ + window >= LargeFrom ? LargePageBytes : Page;
        const std::size_t size = RoundUp(used, align);
        bytes_ = {static_cast<char*>(::operator new[](size, std::align_val_t{align})), TAlignedDelete{align}};
        start_ = bytes_.get();
        if (align == LargePageBytes)
            PrefaultMemory(start_, size);
        else if (dense)
            PrefaultMemory(start_, imageBytes_ + window);
        else
            PrefaultMemory(start_ + imageBytes_, window);
    }
    std::span<unsigned char> ImageStorage() const
    {
        return {reinterpret_cast<unsigned char*>(start_), imageBytes_};
    }
    std::span<char> ReadBlock() const { return {start_ + imageBytes_, readBlock_}; }
    // Only once the reading is done.
    std::span<char> WriteBuffer() const { return {start_ + imageBytes_, ReadWindow}; }
    std::span<char> CompareBuffer() const { return {start_ + imageBytes_ + ReadWindow, CompareBytes}; }
    static constexpr std::size_t CompareBytes = 64 * 1024;

private:
    static constexpr std::size_t Page = 4096;
    // Below this a few small pages cost less than zeroing a large one.
    static constexpr std::size_t LargeFrom = 512 * 1024;
    static std::size_t RoundUp(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

    std::size_t imageBytes_;
    std::size_t readBlock_;
    std::unique_ptr<char[], TAlignedDelete> bytes_;
    char* start_;
};

} // namespace romwright::detail
