// The colour rule's pictures for a person: the pixel difference picture and
// the left picture with its regions boxed.
#pragma once

#include <cstdint>
#include <vector>

#include "vellaro-diff/compare/ColorRule.h"
#include "vellaro-diff/io/Picture.h"

// Colours of the difference picture (red, green, blue).
constexpr uint8_t kDiffChangedColor[3] = {230, 20, 20};
constexpr uint8_t kDiffAntiAliasedColor[3] = {245, 190, 0};

// A palette picture: each row is a filter byte (none) and then one palette
// index a pixel, as PNG stores it.
struct IndexedPicture {
    int32_t width = 0;
    int32_t height = 0;
    PixelBytes rows;
    uint8_t palette[256][3] = {};
    int colors = 0;
    int clear = -1;  // the palette entry that is see-through, or none
};

// How the difference picture shows the pictures behind the differences:
// washed out, or not at all (a mask: only what changed, see-through elsewhere).
enum class DiffStyle { kWashedOut, kMask };

// How the difference picture looks: its style, the colour of the differing
// pixels, and how much white lies over the picture behind them (0 shows it
// in full contrast, 1 hides it under white).
struct DiffLook {
    DiffStyle style = DiffStyle::kWashedOut;
    uint8_t changed[3] = {kDiffChangedColor[0], kDiffChangedColor[1], kDiffChangedColor[2]};
    double overlay = 0.5;
};

// The difference picture, as large as the larger of the two pictures: the
// left picture in grey under the overlay's white, differing pixels in the
// look's colour and anti-aliased ones in yellow; what only one picture has
// is shown the same way in blue, and what neither has is white. As a mask:
// differing pixels in the look's colour, what only one picture has in blue,
// the rest see-through (white where neither picture is). The rows are made
// on `threads` threads.
IndexedPicture DiffPicture(const Picture& left, const Picture& right, const ColorComparison& comparison,
                           int threads, const DiffLook& look = DiffLook{});

// The difference picture's size and palette for a look, without its rows.
IndexedPicture DiffPalette(int32_t width, int32_t height, const DiffLook& look);

// Rows [y0, y1) of the difference picture of pictures of `sizes`, as
// DiffPicture draws them, into `rows` (row y0 first, each with its filter
// byte). The pictures may be bands holding those rows; `runs` are the
// comparison's runs on them. Made on `threads` threads.
void DiffRows(const Picture& left, const Picture& right, const PictureSizes& sizes, const PixelRun* runs,
              size_t runCount, int32_t y0, int32_t y1, const DiffLook& look, uint8_t* rows, int threads);

// What the see-through palette entry becomes in an RGBA picture: white,
// for the file kinds without alpha, or alpha 0.
enum class ClearPixels { kWhite, kSeeThrough };

// The palette picture as an RGBA picture, for the file kinds without a
// palette and for callers that take pixels.
Picture PictureOfIndexed(const IndexedPicture& indexed, ClearPixels clear = ClearPixels::kWhite);

// The left picture as the colour rule sees it (laid over white), with each
// region boxed, ranked and its click point marked.
Picture AnnotatedPicture(const Picture& left, const std::vector<ColorRegion>& regions);

// The same for rows of the left picture, in place: `rows` may be a band of
// a picture `height` rows tall.
void AnnotatedRows(const std::vector<ColorRegion>& regions, int32_t height, Picture* rows);
