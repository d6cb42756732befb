// The colour rule, pixel by pixel: where two pictures look different (the
// YIQ distance above a threshold), in either direction and in any channel,
// with anti-aliased edge pixels told apart from real changes. The result is
// the differing pixels as runs along the rows, which is all the regions, the
// counts and the pictures drawn afterwards need.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/vellaro-diff/AntiAliasing.h"
#include "tools/vellaro-diff/Raster.h"

struct CompareSettings {
    double threshold = 0.1;           // 0 to 1, of the largest distance
    bool includeAntiAliased = false;  // count anti-aliased pixels as differences
    AntiAliasRule antiAliasRule = AntiAliasRule::kEdge;
};

// A rectangle of the pictures left out of the comparison.
struct IgnoredRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// Where the pictures are compared: everywhere but the ignored rectangles and,
// with a mask, only where the mask is not black.
struct Exclusions {
    std::vector<IgnoredRect> ignored;
    const Raster* mask = nullptr;  // the pictures' size or larger

    bool Excluded(int32_t x, int32_t y) const;
    bool Empty() const { return ignored.empty() && mask == nullptr; }
};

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

struct Comparison {
    int32_t width = 0;  // the area compared: what both pictures have
    int32_t height = 0;
    std::vector<PixelRun> runs;  // top row first, left to right in a row
    uint64_t differentPixels = 0;
    uint64_t antiAliasedPixels = 0;  // not counted as different (0 with includeAntiAliased)
    uint64_t excludedPixels = 0;     // of the area compared, left out by ignores and the mask
};

// Compares the area both pictures have (their top-left corners together),
// on `threads` threads. Both must have the same number of channels.
Comparison CompareRasters(const Raster& a, const Raster& b, const CompareSettings& settings,
                          const Exclusions& exclusions, int threads);

// `picture` with an alpha channel of 255 added, when it has none.
Raster WithAlpha(const Raster& picture);
