#pragma once
// A large text's writes on a thread of their own, so that the system's
// copying of one piece into the file overlaps the making of the next. The
// pieces come from a TPageWriter in two parts, which hands out one part,
// then fills the other while the first is written.
#include <condition_variable>
#include <exception>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>

#include "romwright/platform/sink.hpp"

namespace romwright::detail {

class TWriteBehind {
public:
    explicit TWriteBehind(const TWriteChunk& write) : write_(write), thread_([this] { Run(); }) {}
    ~TWriteBehind()
    {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    TWriteBehind(const TWriteBehind&) = delete;
    TWriteBehind& operator=(const TWriteBehind&) = delete;

    // Hands piece on once the piece before it is written: piece must stay
    // as it is until the next call, or Drain, returns. A write's failure
    // comes out of the call after it.
    void operator()(std::string_view piece)
    {
        std::unique_lock lock(mutex_);
        WaitWritten(lock);
        piece_ = piece;
        pending_ = true;
        lock.unlock();
        wake_.notify_one();
    }

    // Waits until every piece is written; throws what a write threw.
    void Drain()
    {
        std::unique_lock lock(mutex_);
        WaitWritten(lock);
    }

private:
    void WaitWritten(std::unique_lock<std::mutex>& lock)
    {
        written_.wait(lock, [this] { return !pending_; });
        if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
    }

    void Run()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return pending_ || stop_; });
            if (!pending_) return;
            const std::string_view piece = piece_;
            lock.unlock();
            std::exception_ptr failure;
            try {
                write_(piece);
            } catch (...) {
                failure = std::current_exception();
            }
            lock.lock();
            if (failure && !failure_) failure_ = failure;
            pending_ = false;
            written_.notify_one();
        }
    }

    const TWriteChunk& write_;
    std::mutex mutex_;
    std::condition_variable wake_, written_;
    std::string_view piece_;
    bool pending_ = false;
    bool stop_ = false;
    std::exception_ptr failure_;
    std::thread thread_; // last: it starts once the rest is made
};

} // namespace romwright::detail
