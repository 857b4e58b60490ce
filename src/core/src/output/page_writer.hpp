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
#include <vector>

#include "romwright/platform/sink.hpp"

namespace romwright::detail {

// A writer makes its lines where they go, with fixed-size copies that may
// store past a line's end. The contract: Start is told how far the piece's
// stores reach at most, the caller keeps within it, and Take is told where
// the text ends. Nothing past that end is handed on.
class TPageWriter {
public:
    // enough, where given, turns true once the writer wants no more.
    TPageWriter(std::span<char> buffer, const TWriteChunk& write, const bool* enough = nullptr)
        : begin_(buffer.data()), end_(buffer.data() + buffer.size()), p_(begin_), write_(write), enough_(enough)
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

    // Where a piece is made whose stores reach at most reach bytes from its
    // start: in the buffer while it has that much room left, else in a room
    // of the writer's own.
    char* Start(std::size_t reach)
    {
        if (static_cast<std::size_t>(end_ - p_) >= reach) return p_;
        if (room_.size() < reach) room_.resize(reach);
        return room_.data();
    }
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

    // The room left in the buffer: a piece that reaches no further is made
    // in place.
    std::size_t Left() const { return static_cast<std::size_t>(end_ - p_); }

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
    std::vector<char> room_;
};

} // namespace romwright::detail
