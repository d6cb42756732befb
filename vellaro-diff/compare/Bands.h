// Work on a picture split into bands of rows, one band a thread. A build
// without threads (WebAssembly) does every band on the calling thread.
#pragma once

#include <algorithm>
#include <cstdint>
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

// Calls work(band, y0, y1) for rows [y0, y1) of `height` rows, in at most
// `threads` bands of at least 64 rows (the last band on this thread), and
// returns once every band is done. The number of bands is
// BandCount(height, threads).
inline int BandCount(int32_t height, int threads)
{
    return std::max(1, std::min(threads, height / 64 + 1));
}

template <typename Work>
void ForEachBand(int32_t height, int threads, Work work)
{
    const int bands = BandCount(height, threads);
#if !defined(VELLARO_NO_THREADS)
    std::vector<std::thread> workers;
#endif
    for (int i = 0; i < bands; ++i) {
        const int32_t y0 = static_cast<int32_t>(int64_t{height} * i / bands);
        const int32_t y1 = static_cast<int32_t>(int64_t{height} * (i + 1) / bands);
#if !defined(VELLARO_NO_THREADS)
        if (i + 1 < bands) {
            workers.emplace_back([=, &work] { work(i, y0, y1); });
            continue;
        }
#endif
        work(i, y0, y1);
    }
#if !defined(VELLARO_NO_THREADS)
    for (std::thread& t : workers) {
        t.join();
    }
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
