#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "analysis/DifferenceMarks.h"
#include "analysis/PictureLayout.h"
#include "tests/reference/ReferenceAnalysis.h"

namespace {

const PictureLayout& L = kGameLayout;

// Two luminance planes over picture coordinates, equal until a test makes one
// side brighter.
struct PlanePair {
    std::vector<uint8_t> left = std::vector<uint8_t>(PlaneSize(kGameLayout), 100);
    std::vector<uint8_t> right = std::vector<uint8_t>(PlaneSize(kGameLayout), 100);

    void Brighter(std::vector<uint8_t>& side, int32_t x, int32_t y, int32_t w, int32_t h)
    {
        for (int32_t yy = y; yy < y + h; ++yy) {
            for (int32_t xx = x; xx < x + w; ++xx) {
                side[PlaneIndex(L, xx, yy)] = 101;
            }
        }
    }
    void Mark() { MarkDifferences(left.data(), right.data(), L.width, L.height); }
    int Zeros(const std::vector<uint8_t>& plane) const
    {
        int n = 0;
        for (uint8_t v : plane) {
            n += v == 0;
        }
        return n;
    }
    bool ZeroAt(const std::vector<uint8_t>& plane, int32_t x, int32_t y) const
    {
        return plane[PlaneIndex(L, x, y)] == 0;
    }
};

struct MarkCase {
    const char* name;
    bool leftBrighter;
    int32_t x, y, w, h;
    int marks;    // zeros in the MarkImage
    int diffMap;  // zeros in the DiffMap
};

TEST(MarkDifferences, ShapesAndTheirMarks)
{
    const MarkCase cases[] = {
        {"identical pictures", true, 0, 0, 0, 0, 0, 0},
        {"isolated point", true, 100, 100, 1, 1, 1, 0},
        {"2x2 block stays", true, 100, 100, 2, 2, 4, 4},
        {"line one wide vanishes", true, 50, 50, 200, 1, 200, 0},
        {"vertical line one wide vanishes", true, 50, 50, 1, 120, 120, 0},
        {"line two wide stays", true, 50, 50, 200, 2, 400, 400},
        {"right brighter leaves no mark", false, 50, 50, 40, 40, 0, 0},
        {"block on the top border loses its frame row", true, 100, 0, 4, 4, 16, 12},
        {"block in the corner", true, 0, 0, 3, 3, 9, 4},
    };
    for (const MarkCase& c : cases) {
        PlanePair p;
        p.Brighter(c.leftBrighter ? p.left : p.right, c.x, c.y, c.w, c.h);
        p.Mark();
        EXPECT_EQ(p.Zeros(p.left), c.marks) << c.name;
        EXPECT_EQ(p.Zeros(p.right), c.diffMap) << c.name;
        for (uint8_t v : p.left) {
            ASSERT_TRUE(v == 0 || v == 255) << c.name;
        }
    }
}

TEST(MarkDifferences, TwoByTwoBlockKeepsItsPlaceAndSurroundingsStayClear)
{
    PlanePair p;
    p.Brighter(p.left, 200, 150, 2, 2);
    p.Mark();
    for (int32_t y = 148; y <= 153; ++y) {
        for (int32_t x = 198; x <= 203; ++x) {
            const bool inside = x >= 200 && x <= 201 && y >= 150 && y <= 151;
            EXPECT_EQ(p.ZeroAt(p.right, x, y), inside) << x << "," << y;
        }
    }
}

TEST(MarkDifferences, FrameOfTheMapIsAlwaysClear)
{
    PlanePair p;
    p.Brighter(p.left, 0, 0, 381, 286);
    p.Mark();
    for (int32_t x = 0; x < 381; ++x) {
        EXPECT_FALSE(p.ZeroAt(p.right, x, 0));
        EXPECT_FALSE(p.ZeroAt(p.right, x, 285));
    }
    for (int32_t y = 0; y < 286; ++y) {
        EXPECT_FALSE(p.ZeroAt(p.right, 0, y));
        EXPECT_FALSE(p.ZeroAt(p.right, 380, y));
    }
    EXPECT_EQ(p.Zeros(p.right), 379 * 284);
}

// The integer vote must equal the floating-point rule on any pattern.
TEST(MarkDifferences, EqualsTheWrittenRuleOnRandomPlanes)
{
    std::mt19937 rng(7);
    for (int density : {5, 30, 50, 80}) {
        PlanePair p;
        for (size_t k = 0; k < p.left.size(); ++k) {
            p.left[k] = static_cast<uint8_t>(rng() % 256);
            p.right[k] = static_cast<int>(rng() % 100) < density ? 0 : static_cast<uint8_t>(rng() % 256);
        }
        std::vector<uint8_t> refLeft = p.left;
        std::vector<uint8_t> refRight = p.right;
        reference::MarkDifferences(refLeft.data(), refRight.data(), L.width, L.height);
        p.Mark();
        EXPECT_EQ(p.left, refLeft) << density;
        EXPECT_EQ(p.right, refRight) << density;
    }
}

// Planes of other shapes: narrow, odd widths, and wider than the column
// buffer of the vote, against the written rule.
TEST(MarkDifferences, AnyPlaneShapeEqualsTheWrittenRule)
{
    std::mt19937 rng(17);
    const int32_t shapes[][2] = {{1, 1}, {2, 5}, {3, 3}, {17, 4}, {33, 9}, {381, 286}, {4100, 5}};
    for (const auto& shape : shapes) {
        const size_t n = static_cast<size_t>(shape[0]) * shape[1];
        std::vector<uint8_t> left(n);
        std::vector<uint8_t> right(n);
        for (size_t k = 0; k < n; ++k) {
            left[k] = static_cast<uint8_t>(rng() % 4);
            right[k] = static_cast<uint8_t>(rng() % 4);
        }
        std::vector<uint8_t> refLeft = left;
        std::vector<uint8_t> refRight = right;
        reference::MarkDifferences(refLeft.data(), refRight.data(), shape[0], shape[1]);
        MarkDifferences(left.data(), right.data(), shape[0], shape[1]);
        EXPECT_EQ(left, refLeft) << shape[0] << "x" << shape[1];
        EXPECT_EQ(right, refRight) << shape[0] << "x" << shape[1];
    }
}

}  // namespace
