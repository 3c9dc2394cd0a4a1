/*
 * Pairs an atomic flag with an eventfd, so both flag checks and polls see a cancel.
 */
#include "engine/net/CancelToken.h"

#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

CCancelToken::CCancelToken() : m_fd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

CCancelToken::~CCancelToken()
{
    if (m_fd >= 0)
        close(m_fd);
}

void CCancelToken::Cancel()
{
    // Flag first: a waiter woken by the descriptor must already see it.
    m_cancelled.store(true, std::memory_order_release);
    if (m_fd >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = write(m_fd, &one, sizeof one);
    }
}

void CCancelToken::Reset()
{
    m_cancelled.store(false, std::memory_order_release);
    if (m_fd >= 0) {
        std::uint64_t v = 0;
        // Ends with -1 once drained, as the descriptor is non-blocking.
        while (read(m_fd, &v, sizeof v) > 0) {
        }
    }
}
