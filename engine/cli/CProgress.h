#pragma once
// A one-line progress bar on stderr, drawn only when stderr is a terminal (scripts and logs
// see nothing of it). Redraws at most ten times a second, so it costs nothing per message.

#include <chrono>
#include <cstdint>
#include <string>

namespace cli {
class CProgress
{
public:
    // total: the amount that makes 100 % (bytes of the sources).
    CProgress(std::uint64_t total, bool enabled);
    ~CProgress();
    CProgress(const CProgress&) = delete;
    CProgress& operator=(const CProgress&) = delete;

    static bool StderrIsTerminal();

    void Update(std::uint64_t done, std::uint64_t messages);
    // Removes the bar, so what follows starts on a clean line.
    void Finish();

private:
    void Draw();

    std::uint64_t m_total;
    std::uint64_t m_done = 0;
    std::uint64_t m_messages = 0;
    bool m_enabled;
    bool m_drawn = false;
    std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::time_point m_last;
};
} // namespace cli
