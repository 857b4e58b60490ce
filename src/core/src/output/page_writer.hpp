#pragma once
// Text put together in a buffer and handed to a writer one full buffer at a
// time, the last piece shorter. With a page-sized buffer the file gets whole
// pages at page-aligned offsets: the page cache then takes the text in large
// folios, and writing and replacing the file cost the kernel less.
#include <algorithm>
#include <cstddef>
#include <span>
#include <stdexcept>
#include <string_view>

#include "romwright/platform/sink.hpp"

namespace romwright::detail {

class TPageWriter {
public:
    // A piece longer than buffer's room is made in the caller's room (Start)
    // and handed on in parts. enough, where given, turns true once the writer
    // wants no more.
    TPageWriter(std::span<char> buffer, const TWriteChunk& write, std::size_t longestInPlace,
                const bool* enough = nullptr)
        : begin_(buffer.data()), end_(buffer.data() + buffer.size()), p_(begin_), longest_(longestInPlace),
          write_(write), enough_(enough)
    {
        if (buffer.empty()) throw std::invalid_argument("write buffer too small");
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
                if (Enough()) return;
            }
        }
    }
    void Put(std::string_view text) { Put(text.data(), text.size()); }

    // Where a piece of up to longestInPlace bytes is made (fixed-size copies
    // may reach that far): in the buffer when it has that much room, else in
    // room, the caller's own. Take hands it on.
    char* Start(char* room) const { return end_ - p_ >= static_cast<std::ptrdiff_t>(longest_) ? p_ : room; }
    // Takes the piece Start gave, made up to end; false once the writer
    // wants no more.
    bool Take(char* piece, char* end)
    {
        if (piece == p_) {
            p_ = end; // made in place: no write comes of it
            return true;
        }
        Put(piece, static_cast<std::size_t>(end - piece));
        return !Enough();
    }

    // How many pieces of up to longestInPlace bytes fit in the buffer from
    // where Start puts the next: a caller may make that many one after
    // another in place and hand them all to one Take.
    std::size_t Fits() const { return static_cast<std::size_t>(end_ - p_) / longest_; }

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
    const std::size_t longest_;
    const TWriteChunk& write_;
    const bool* enough_;
};

} // namespace romwright::detail
