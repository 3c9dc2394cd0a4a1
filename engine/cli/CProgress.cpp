/*
 * Draws a progress bar on one terminal line: Update stores the amounts and limits the rate, Draw
 * rewrites the line, Finish erases it. m_drawn lets the first Update draw at once and makes a
 * repeated Finish, such as the destructor's, do nothing.
 */
#include "engine/cli/CProgress.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace cli {

CProgress::CProgress(std::uint64_t total, bool enabled)
    : m_total(total), m_enabled(enabled), m_start(std::chrono::steady_clock::now()), m_last(m_start)
{
}

CProgress::~CProgress()
{
    Finish();
}

bool CProgress::StderrIsTerminal()
{
    return ::isatty(STDERR_FILENO) == 1;
}

void CProgress::Update(std::uint64_t done, std::uint64_t messages)
{
    m_done = done;
    m_messages = messages;
    if (!m_enabled)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (m_drawn && now - m_last < std::chrono::milliseconds(100))
        return;
    m_last = now;
    Draw();
}

void CProgress::Draw()
{
    constexpr int kWidth = 30;
    // A total of 0 counts as no progress, which avoids dividing by zero. Half the total fills 15
    // of the 30 cells, with '>' in the next one.
    const double fraction = m_total ? static_cast<double>(m_done) / static_cast<double>(m_total) : 0.0;
    const int filled = static_cast<int>(std::min(1.0, fraction) * kWidth);
    char bar[kWidth + 1];
    for (int i = 0; i < kWidth; ++i)
        bar[i] = i < filled ? '=' : (i == filled ? '>' : ' ');
    bar[kWidth] = '\0';
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    const double rate = secs > 0 ? static_cast<double>(m_messages) / secs : 0.0;
    std::fprintf(stderr, "\r[%s] %3d%%  %llu messages  %.0f/s ", bar,
                 static_cast<int>(std::min(1.0, fraction) * 100), static_cast<unsigned long long>(m_messages),
                 rate);
    std::fflush(stderr);
    m_drawn = true;
}

void CProgress::Finish()
{
    if (!m_drawn)
        return;
    // Back to the first column, then erase to the end of the line.
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
    m_drawn = false;
}

} // namespace cli
