// The differing pixels of a comparison, as runs along the rows: all the
// regions, the counts and the pictures drawn afterwards need.
#pragma once

#include <cstdint>

enum class RunKind : uint8_t { kDifferent, kAntiAliased };

// Neighbouring pixels of one row that differ the same way.
struct PixelRun {
    int32_t y = 0;
    int32_t x0 = 0;  // first pixel
    int32_t x1 = 0;  // one past the last
    RunKind kind = RunKind::kDifferent;
    float maxDistance = 0;   // 0 to 1
    double distanceSum = 0;  // over the run's pixels
};
