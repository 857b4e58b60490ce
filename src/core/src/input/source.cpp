#include "input/source.hpp"

#include <algorithm>
#include <cstring>

namespace romwright {

TInputSource::TInputSource(std::string_view name, std::string_view bytes)
    : TInputSource(name, bytes.size(), [bytes](std::uint64_t offset, char* buffer, std::size_t size) {
          if (offset >= bytes.size()) return std::size_t{0};
          const std::size_t n = std::min<std::size_t>(size, bytes.size() - static_cast<std::size_t>(offset));
          std::memcpy(buffer, bytes.data() + offset, n);
          return n;
      })
{
}

std::size_t TInputSource::ReadAt(std::uint64_t offset, char* buffer, std::size_t size) const
{
    std::size_t got = 0;
    while (got < size) {
        const std::size_t n = readAt_(offset + got, buffer + got, size - got);
        if (n == 0) break;
        got += n;
    }
    return got;
}

std::size_t TInputSource::ReadNext(std::span<char> block, std::size_t have)
{
    // A fresh page costs more than a read call: reads go to the block's
    // first ReadWindow bytes, or to a quarter of what was read so far once
    // the input is large, and only a longer line takes more.
    const auto window = static_cast<std::size_t>(
        std::min<std::uint64_t>(block.size(), std::max<std::uint64_t>(ReadWindow, next_ / 4)));
    const std::size_t want = have < window ? window - have : have;
    const std::size_t n = readAt_(next_, block.data() + have, std::min(block.size() - have, want));
    next_ += n;
    return n;
}

} // namespace romwright
