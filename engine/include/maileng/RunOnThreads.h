#pragma once
// Runs work(t) for each t below threads at once, t = 0 on the calling thread, and returns when
// every one has returned. For work split in parts that share nothing mutable.

#include <cstddef>
#include <thread>
#include <vector>

template <typename F> void RunOnThreads(std::size_t threads, F&& work)
{
    std::vector<std::thread> pool;
    for (std::size_t t = 1; t < threads; ++t)
        pool.emplace_back([&work, t] { work(t); });
    work(std::size_t{0});
    for (std::thread& thread : pool)
        thread.join();
}
