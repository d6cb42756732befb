// The colour rule: where two pictures look different (the YIQ distance above
// a threshold), in either direction and in any channel, with anti-aliased
// edge pixels told apart from real changes, and the differing pixels
// grouped into regions. Its settings come from the C interface's options,
// whose defaults and limits vellaro_diff.h defines.
#pragma once

#include <cstdint>
#include <vector>

#include "vellaro-diff/compare/AntiAliasing.h"
#include "vellaro-diff/compare/ColorRegions.h"
#include "vellaro-diff/compare/DiffLines.h"
#include "vellaro-diff/compare/InputTrouble.h"
#include "vellaro-diff/compare/PixelRuns.h"
#include "vellaro-diff/io/Picture.h"

// A rectangle of the pictures left out of the comparison.
struct IgnoredRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

struct ColorSettings {
    double threshold = 0;             // 0 to 1, of the largest distance
    bool includeAntiAliased = false;  // count anti-aliased pixels as differences
    AntiAliasRule antiAliasRule = AntiAliasRule::kEdge;
    int32_t gap = 0;         // unchanged pixels a region may bridge
    uint64_t minPixels = 0;  // smaller regions are not listed
    std::vector<IgnoredRect> ignored;
    bool sameSize = false;        // pictures of different sizes are trouble
    bool captureLines = false;    // list the rows that hold a difference
    bool captureColumns = false;  // and the columns
};

struct ColorComparison {
    int32_t width = 0;  // the area compared: what both pictures have
    int32_t height = 0;
    std::vector<PixelRun> runs;  // top row first, left to right in a row
    uint64_t differentPixels = 0;
    uint64_t antiAliasedPixels = 0;  // not counted as different (0 with includeAntiAliased)
    uint64_t excludedPixels = 0;     // of the area compared, left out by ignores and the mask
};

struct ColorResult {
    int32_t leftWidth = 0, leftHeight = 0;
    int32_t rightWidth = 0, rightHeight = 0;
    ColorComparison comparison;
    std::vector<ColorRegion> regions;  // changed and one-sided parts, largest first
    uint64_t comparedPixels = 0;       // of the common area, less what was excluded
    std::vector<int32_t> diffLines;    // with captureLines (see DiffLines.h)
    std::vector<int32_t> diffColumns;  // with captureColumns

    bool SizesDiffer() const { return leftWidth != rightWidth || leftHeight != rightHeight; }
    // Something differs beyond the threshold outside the excluded areas.
    bool Different() const { return comparison.differentPixels > 0 || SizesDiffer(); }
    double DifferentPercent() const;
};

// Checks that the pictures fit the settings: the sizes match with sameSize,
// a mask has the left picture's size. False names the input and the problem.
bool ColorInputsFit(const Picture& left, const Picture& right, const Picture* mask,
                    const ColorSettings& settings, InputTrouble* trouble);

// Compares the area both pictures have (their top-left corners together) on
// `threads` threads; where a mask is given, only where it is not black (or
// fully transparent).
ColorResult CompareColors(const Picture& left, const Picture& right, const Picture* mask,
                          const ColorSettings& settings, int threads);

// Compares rows [y0, y1) of the area both pictures have, `width` x
// `height`, on `threads` threads. Either picture may be a band of its
// picture holding those rows and kAntiAliasReach more on either side
// (within the area); the mask is whole.
ColorComparison CompareRows(const Picture& left, const Picture& right, const Picture* mask,
                            const ColorSettings& settings, int32_t width, int32_t height, int32_t y0,
                            int32_t y1, int threads);

// Appends the comparison of the rows below those of `all`, and empties it.
void AppendRows(ColorComparison* all, ColorComparison* rows);

// The whole result from the comparison of every row of the common area:
// the regions, the parts only one picture has, and the lines asked for.
ColorResult ColorResultOf(const PictureSizes& sizes, ColorComparison comparison,
                          const ColorSettings& settings);
