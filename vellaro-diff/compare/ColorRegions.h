// Regions of the colour rule: the differing pixels grouped into objects.
// Two differing pixels belong together when they touch (8-connected) or lie
// at most `gap` unchanged pixels apart, across or along; each group is one
// region with its box, its pixel count, a click point on one of its own
// pixels and its largest and mean distance.
#pragma once

#include <cstdint>
#include <vector>

#include "vellaro-diff/compare/PixelRuns.h"

enum class RegionKind : uint8_t {
    kChanged,    // pixels that differ
    kOnlyLeft,   // part of the left picture the right one does not have
    kOnlyRight,  // and the other way round
};

struct ColorRegion {
    RegionKind kind = RegionKind::kChanged;
    int32_t left = 0;  // inclusive box
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    uint64_t pixels = 0;
    int32_t clickX = 0;  // a pixel of the region nearest its centre of mass
    int32_t clickY = 0;
    float maxDistance = 0;  // 0 to 1; 1 for a part only one picture has
    float meanDistance = 0;
};

// Groups the runs of kind kDifferent, largest region first (then top, then
// left); regions of fewer than `minPixels` pixels are left out.
std::vector<ColorRegion> GroupRuns(const std::vector<PixelRun>& runs, int32_t gap, uint64_t minPixels);

// The parts of two pictures of different sizes that only one of them has:
// the columns right of the narrower one and the rows below the shorter one.
std::vector<ColorRegion> SizeRegions(int32_t leftWidth, int32_t leftHeight, int32_t rightWidth,
                                     int32_t rightHeight);

// Orders regions largest first, then by top and left.
void SortColorRegions(std::vector<ColorRegion>* regions);

// "changed", "only-left" or "only-right".
const char* RegionKindName(RegionKind kind);
