#pragma once
// Text put together in a buffer and handed to a writer one full buffer at a
// time, the last piece shorter. With a page-sized buffer the file gets whole
// pages at page-aligned offsets: the page cache then takes the text in large
// folios, and writing and replacing the file cost the kernel a third less.
#include <algorithm>
#include <cstddef>
#include <span>
#include <stdexcept>
#include <string_view>

#include "romwright/sink.hpp"

namespace romwright::detail {

class TPageWriter {
public:
    // buffer must hold the longest piece a caller makes in place (Room).
    // enough, where given, turns true once the writer wants no more.
    TPageWriter(std::span<char> buffer, const TWriteChunk& write, std::size_t longestInPlace,
                const bool* enough = nullptr)
        : begin_(buffer.data()), end_(buffer.data() + buffer.size()), p_(begin_), write_(write), enough_(enough)
    {
        if (buffer.empty() || buffer.size() < longestInPlace) throw std::invalid_argument("write buffer too small");
    }

    void Put(const char* text, std::size_t size)
    {
        while (size > 0) {
            const std::size_t n = std::min(size, static_cast<std::size_t>(end_ - p_));
            p_ = std::copy_n(text, n, p_);
            text += n;
            size -= n;
            if (p_ == end_) {
                write_(std::string_view(begin_, static_cast<std::size_t>(end_ - begin_)));
                p_ = begin_;
            }
        }
    }
    void Put(std::string_view text) { Put(text.data(), text.size()); }

    // Where the next bytes go when at least size bytes are free there, else
    // nullptr (then Put them). Written bytes are taken with Advance.
    char* Room(std::size_t size) const { return end_ - p_ >= static_cast<std::ptrdiff_t>(size) ? p_ : nullptr; }
    void Advance(char* to) { p_ = to; }

    // The writer wants no more: the caller may stop.
    bool Enough() const { return enough_ != nullptr && *enough_; }

    // Hands out what is left.
    void Finish()
    {
        if (p_ != begin_) write_(std::string_view(begin_, static_cast<std::size_t>(p_ - begin_)));
        p_ = begin_;
    }

private:
    char* const begin_;
    char* const end_;
    char* p_;
    const TWriteChunk& write_;
    const bool* enough_;
};

} // namespace romwright::detail
