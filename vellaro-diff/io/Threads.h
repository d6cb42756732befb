// The one way the library and the command start threads. A build without
// threads (WebAssembly) does all the work on the calling thread.
#pragma once

#include <algorithm>
#include <vector>
#if !defined(VELLARO_NO_THREADS)
#include <thread>
#endif

// How many threads a machine offers (1 without threads).
inline int HardwareThreads()
{
#if defined(VELLARO_NO_THREADS)
    return 1;
#else
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
#endif
}

// Runs `work` on `threads` threads, this one among them, and returns once
// every one is done.
template <typename Work>
void RunOnThreads(int threads, Work work)
{
#if !defined(VELLARO_NO_THREADS)
    std::vector<std::thread> others;
    for (int i = 1; i < threads; ++i) {
        others.emplace_back([&work] { work(); });
    }
    work();
    for (std::thread& t : others) {
        t.join();
    }
#else
    (void)threads;
    work();
#endif
}

// Runs `first` and `second` at once (the second on a thread of its own when
// `together`), and returns when both are done.
template <typename First, typename Second>
void BothAtOnce(bool together, First first, Second second)
{
#if !defined(VELLARO_NO_THREADS)
    if (together) {
        std::thread other(second);
        first();
        other.join();
        return;
    }
#endif
    (void)together;
    first();
    second();
}
