#pragma once
// One run's memory for the text in and the text out: the read block, whose
// first ReadWindow bytes the formatter takes over once the input is read.
// A page touched for the first time costs a run more than the work done on
// it, so a run touches as few as it can.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <span>

#include "romwright/line_reader.hpp"

namespace romwright::detail {

class TRunBuffer {
public:
    explicit TRunBuffer(std::size_t readBlock)
        : readBlock_(readBlock), bytes_(std::make_unique_for_overwrite<char[]>(std::max(readBlock, ReadWindow)))
    {
    }
    std::span<char> ReadBlock() const { return {bytes_.get(), readBlock_}; }
    // Only once the reading is done.
    std::span<char> WriteBuffer() const { return {bytes_.get(), ReadWindow}; }

private:
    std::size_t readBlock_;
    std::unique_ptr<char[]> bytes_;
};

} // namespace romwright::detail
