// Work on a picture split into bands of rows, one band a thread.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "vellaro-diff/io/Threads.h"

// Calls work(band, y0, y1) for rows [y0, y1) of `height` rows, in at most
// `threads` bands of at least 64 rows, one thread each (this one among
// them), and returns once every band is done. The number of bands is
// BandCount(height, threads).
inline int BandCount(int32_t height, int threads)
{
    return std::max(1, std::min(threads, height / 64 + 1));
}

template <typename Work>
void ForEachBand(int32_t height, int threads, Work work)
{
    const int bands = BandCount(height, threads);
    std::atomic<int> next{0};
    RunOnThreads(bands, [&] {
        const int i = next++;
        const int32_t y0 = static_cast<int32_t>(int64_t{height} * i / bands);
        const int32_t y1 = static_cast<int32_t>(int64_t{height} * (i + 1) / bands);
        work(i, y0, y1);
    });
}
