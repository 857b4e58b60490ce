#pragma once
// The input as every reader sees it: its name for messages, its size, reads
// at any offset, and the sequential reading that line and byte readers share.
// A format read by offsets (ELF) reads what its headers point at and no
// more, so a run's memory stays bounded by the ROM's size, not the input's.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace romwright {

// Sequential reads fill the block's first ReadWindow bytes (more once a
// quarter of the input read so far is more); only a line longer than that
// reaches further, so a small input of ordinary lines touches no more of a
// large block.
inline constexpr std::size_t ReadWindow = 32 * 1024;

class TInputSource {
public:
    // Reads up to size bytes at offset: fewer where the input ends, 0 at or
    // past its end. Throws ERomwrightError when the system fails.
    using TReadAt = std::function<std::size_t(std::uint64_t offset, char* buffer, std::size_t size)>;

    TInputSource(std::string_view name, std::uint64_t size, TReadAt readAt)
        : name_(name), size_(size), readAt_(std::move(readAt))
    {
    }
    // bytes as an input named name; they must outlive the source.
    TInputSource(std::string_view name, std::string_view bytes);

    // As the run names the input in messages: its path, or "<stdin>".
    std::string_view Name() const { return name_; }
    // The size when the input was opened.
    std::uint64_t Size() const { return size_; }

    // Reads size bytes at offset, fewer only where the input ends.
    std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t size) const;

    // The sequential reading: the next bytes after the have bytes the block
    // already holds at its start (the rest of a line), as one read of the
    // system gives them; 0 at the input's end. Reads keep to the window
    // while what is held fits there, and a longer line's room grows by
    // doubling.
    std::size_t ReadNext(std::span<char> block, std::size_t have);
    // The sequential reading starts at offset instead of the input's start.
    void StartAt(std::uint64_t offset) { next_ = offset; }

private:
    std::string name_;
    std::uint64_t size_;
    TReadAt readAt_;
    std::uint64_t next_ = 0; // the offset ReadNext reads at
};

} // namespace romwright
