// The anti-aliasing judgement on small grey neighbourhoods, each drawn as
// rows of brightness. The centre pixel differs between the two pictures;
// the question is whether it differs only by anti-aliasing.
#include <gtest/gtest.h>

#include <vector>

#include "vellaro-diff/compare/AntiAliasing.h"

namespace {

// A grey picture from rows of brightness.
Picture Grey(const std::vector<std::vector<int>>& rows)
{
    Picture p = NewPicture(static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size()));
    for (int32_t y = 0; y < p.height; ++y) {
        for (int32_t x = 0; x < p.width; ++x) {
            uint8_t* d = p.Pixel(x, y);
            d[0] = d[1] = d[2] = static_cast<uint8_t>(rows[y][x]);
            d[3] = 255;
        }
    }
    return p;
}

// A 5 x 5 picture of 250/255 and 0/5 checks in the two columns left and
// right, with the middle column given: the sides are not flat anywhere.
std::vector<std::vector<int>> Noisy(int top, int middle, int bottom)
{
    std::vector<std::vector<int>> rows;
    for (int y = 0; y < 5; ++y) {
        const int odd = y % 2;
        const int mid = y == 2 ? middle : y < 2 ? top : bottom;
        rows.push_back({255 - 5 * odd, 250 + 5 * odd, mid, 5 * odd, 5 - 5 * odd});
    }
    return rows;
}

struct Case {
    const char* name;
    std::vector<std::vector<int>> a;
    std::vector<std::vector<int>> b;
    int32_t x, y;
    bool edge;          // anti-aliasing by the published detector (the default)
    bool edgeNotMoved;  // anti-aliasing when moved edges count
};

const std::vector<std::vector<int>> kSmoothEdge = {{255, 255, 100, 0, 0},
                                                   {255, 255, 100, 0, 0},
                                                   {255, 255, 100, 0, 0},
                                                   {255, 255, 100, 0, 0},
                                                   {255, 255, 100, 0, 0}};
const std::vector<std::vector<int>> kHardEdge = {{255, 255, 255, 0, 0},
                                                 {255, 255, 255, 0, 0},
                                                 {255, 255, 255, 0, 0},
                                                 {255, 255, 255, 0, 0},
                                                 {255, 255, 255, 0, 0}};
const std::vector<std::vector<int>> kFlat = {{200, 200, 200, 200, 200},
                                             {200, 200, 200, 200, 200},
                                             {200, 200, 200, 200, 200},
                                             {200, 200, 200, 200, 200},
                                             {200, 200, 200, 200, 200}};

std::vector<std::vector<int>> With(std::vector<std::vector<int>> rows, int x, int y, int value)
{
    rows[y][x] = value;
    return rows;
}

const Case kCases[] = {
    // The edge pixel of one rendering is the flat side in the other and
    // changed by more than half the contrast: the published detector calls
    // it anti-aliasing, the stricter reading an edge that moved.
    {"a smooth edge against a hard one", kSmoothEdge, kHardEdge, 2, 2, true, false},
    // Changed by less than half the contrast: both readings agree.
    {"an edge drawn a little lighter", kSmoothEdge, With(kSmoothEdge, 2, 2, 140), 2, 2, true, true},
    {"a dark speck on a flat area", kFlat, With(kFlat, 2, 2, 50), 2, 2, false, false},
    {"a bright speck on a flat area", kFlat, With(kFlat, 2, 2, 255), 2, 2, false, false},
    // A pixel of a dark line has no darker neighbour: not on a slope.
    {"a one-pixel line drawn darker",
     {{200, 200, 90, 200, 200}, {200, 200, 90, 200, 200}, {200, 200, 90, 200, 200}},
     {{200, 200, 90, 200, 200}, {200, 200, 40, 200, 200}, {200, 200, 90, 200, 200}},
     2,
     1,
     false,
     false},
    // The sides of the edge are flat in one picture only: the published
    // detector asks for a flat side in both, the stricter reading in one.
    {"an edge whose sides are flat in one picture only", kSmoothEdge, Noisy(100, 240, 100), 2, 2, false,
     true},
    // The flat sides are one row each, along the picture's borders: what
    // lies beyond a border counts as one neighbour of a pixel's colour, so
    // a pixel of such a row, with two neighbours of its colour, is flat.
    {"an edge between two rows along the borders",
     {{0, 0, 0, 0, 0}, {120, 120, 120, 120, 120}, {255, 255, 255, 255, 255}},
     {{0, 0, 0, 0, 0}, {120, 120, 255, 120, 120}, {255, 255, 255, 255, 255}},
     2,
     1,
     true,
     false},
};

TEST(AntiAliasing, EachReadingJudgesTheCentrePixelAsDrawnEitherWayRound)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Picture a = Grey(c.a);
        const Picture b = Grey(c.b);
        for (const bool swapped : {false, true}) {
            const Picture& first = swapped ? b : a;
            const Picture& second = swapped ? a : b;
            EXPECT_EQ(OnlyAntiAliasing(AntiAliasRule::kEdge, first, second, c.x, c.y, a.width, a.height),
                      c.edge)
                << "published detector" << (swapped ? ", swapped" : "");
            EXPECT_EQ(
                OnlyAntiAliasing(AntiAliasRule::kEdgeNotMoved, first, second, c.x, c.y, a.width, a.height),
                c.edgeNotMoved)
                << "moved edges counted" << (swapped ? ", swapped" : "");
        }
    }
}

}  // namespace
