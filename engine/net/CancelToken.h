#pragma once
// A cancellation flag that a blocked network wait can also see: Cancel() makes Fd() readable, so
// a poll() on a socket plus this descriptor wakes at once instead of at its timeout.

#include <atomic>

class CCancelToken
{
public:
    CCancelToken();
    ~CCancelToken();
    CCancelToken(const CCancelToken&) = delete;
    CCancelToken& operator=(const CCancelToken&) = delete;

    // Any thread.
    void Cancel();
    // The thread that owns the run, before it starts: clears the flag and drains the descriptor.
    void Reset();
    bool IsCancelled() const { return m_cancelled.load(std::memory_order_acquire); }
    // An eventfd; readable while cancelled. -1 if none could be made (then only the flag works,
    // and waits poll it in short slices).
    int Fd() const { return m_fd; }

private:
    std::atomic<bool> m_cancelled{false};
    int m_fd = -1;
};
