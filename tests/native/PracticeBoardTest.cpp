/*
 * Checks the practice scenes against the code that uses them. Each scene's two pictures differ
 * only inside its listed rectangles, in the direction each one names. Marking and region
 * collection find just the qualifying left-brighter rectangles. BoardProgress counts each
 * difference once, with a 3-pixel slack, and ignores clicks outside the picture. ParseBoardOptions
 * reads a command line and rejects malformed ones. Scene pictures are packed RGB, three bytes a
 * pixel, row after row; the region test first copies their luma into planes laid out as
 * kGameLayout says.
 */
#include <gtest/gtest.h>

#include <vector>

#include "analysis/DifferenceMarks.h"
#include "analysis/DifferenceRegions.h"
#include "analysis/Luma.h"
#include "practice/BoardOptions.h"
#include "practice/BoardProgress.h"
#include "practice/PracticeScene.h"

namespace {

// Scene pictures are packed RGB rows with no padding, so pixel (x, y) starts at byte (y * width +
// x) * 3; with width 381, pixel (2, 1) starts at byte 383 * 3 = 1149.
uint8_t LumaAt(const std::vector<uint8_t>& picture, int32_t width, int32_t x, int32_t y)
{
    const uint8_t* p = &picture[(static_cast<size_t>(y) * width + x) * 3];
    return Luma(p[0], p[1], p[2]);
}

// Half-open test: a 30 x 20 difference at (40, 30) holds x 40..69 and y 30..49, so x 70 and y 50
// are outside.
bool Inside(const SceneDifference& d, int32_t x, int32_t y)
{
    return x >= d.x && x < d.x + d.w && y >= d.y && y < d.y + d.h;
}

// Each scene's pictures agree outside the differences, and each difference is
// brighter on the side its kind says, in every pixel.
TEST(PracticeScene, DifferencesAreExactlyWhereTheSceneSays)
{
    for (int index = 0; index < SceneCount(); ++index) {
        const Scene s = MakeScene(index);
        ASSERT_EQ(s.width, 381);
        ASSERT_EQ(s.height, 286);
        for (int32_t y = 0; y < s.height; ++y) {
            for (int32_t x = 0; x < s.width; ++x) {
                const SceneDifference* in = nullptr;
                // Where differences overlap, the last listed one that holds the pixel decides
                // which comparison applies.
                for (const SceneDifference& d : s.differences) {
                    if (Inside(d, x, y)) {
                        in = &d;
                    }
                }
                const uint8_t l = LumaAt(s.left, s.width, x, y);
                const uint8_t r = LumaAt(s.right, s.width, x, y);
                // Outside every difference the two lumas must be exactly equal, not merely close.
                if (in == nullptr) {
                    ASSERT_EQ(l, r) << index << " at " << x << "," << y;
                } else if (in->kind == DifferenceKind::kLeftBrighter) {
                    ASSERT_GT(l, r) << index << " at " << x << "," << y;
                } else {
                    ASSERT_LT(l, r) << index << " at " << x << "," << y;
                }
            }
        }
        // With the second argument false, the scene lists no differences and its two pictures are
        // identical byte for byte.
        const Scene plain = MakeScene(index, false);
        EXPECT_EQ(plain.left, plain.right);
        EXPECT_TRUE(plain.differences.empty());
    }
}

// What the assistant finds on each scene: the solid left-brighter blocks of
// 16 pixels or more, never the right-brighter one, the line, the speck or
// the 3 x 3 block; the five largest are the ones it clicks.
TEST(PracticeScene, TheAssistantSeesTheVisibleKindsOnly)
{
    for (int index = 0; index < SceneCount(); ++index) {
        const Scene s = MakeScene(index);
        // The scene's luma goes into planes placed through PlaneIndex for kGameLayout, not into
        // the scene's own packed rows.
        std::vector<uint8_t> left(PlaneSize(kGameLayout));
        std::vector<uint8_t> right(PlaneSize(kGameLayout));
        for (int32_t y = 0; y < s.height; ++y) {
            for (int32_t x = 0; x < s.width; ++x) {
                left[PlaneIndex(kGameLayout, x, y)] = LumaAt(s.left, s.width, x, y);
                right[PlaneIndex(kGameLayout, x, y)] = LumaAt(s.right, s.width, x, y);
            }
        }
        MarkDifferences(left.data(), right.data(), s.width, s.height);
        // Regions are read from the right plane after MarkDifferences has run, so marking must
        // come first.
        RegionList found = CollectRegions(right.data(), s.width, s.height);
        SortRegions(found);

        RegionList expected;
        for (const SceneDifference& d : s.differences) {
            // A block qualifies only if it is at least 2 pixels each way and 16 in area, so a 3 x
            // 3 block (area 9) and a one-pixel line fail. The expected bounds are inclusive, and
            // the area is (w - 1) * (h - 1): a 30 x 20 block gives right = x + 29 and area 29 * 19
            // = 551.
            if (d.kind == DifferenceKind::kLeftBrighter && d.w >= 2 && d.h >= 2 && d.w * d.h >= 16) {
                expected.push_back({d.x, d.y, d.x + d.w - 1, d.y + d.h - 1, (d.w - 1) * (d.h - 1)});
            }
        }
        SortRegions(expected);
        EXPECT_EQ(found, expected) << "scene " << index;
        // Every scene must have exactly six qualifying blocks.
        EXPECT_EQ(found.size(), 6u);
    }
}

TEST(BoardProgress, HitsCountOnceAndMissesDoNot)
{
    const Scene s = MakeScene(0);
    // The progress object holds a pointer to the scene, so the scene must outlive it.
    BoardProgress progress(&s);
    EXPECT_EQ(progress.CountText(), "0 / 10");
    const SceneDifference& big = s.differences[0];  // 30 x 20 at (40, 30)
    // Click returns true only for a difference not found before; a second hit on the same one
    // returns false.
    EXPECT_TRUE(progress.Click(big.x + 5, big.y + 5));
    EXPECT_FALSE(progress.Click(big.x + 6, big.y + 6));  // already found
    EXPECT_EQ(progress.CountText(), "1 / 10");
    // Within the slack of 3 pixels around a difference, and just beyond it.
    const SceneDifference& small = s.differences[4];  // 6 x 5 at (330, 40)
    // With small.x at 330, a click at 326 is one pixel beyond the slack and a click at 327 is
    // within it.
    EXPECT_FALSE(progress.Click(small.x - 4, small.y));
    EXPECT_TRUE(progress.Click(small.x - 3, small.y));
    // Outside the picture nothing counts.
    EXPECT_FALSE(progress.Click(-1, 10));
    EXPECT_FALSE(progress.Click(381, 10));
    EXPECT_FALSE(progress.Click(10, 286));
    EXPECT_EQ(progress.Found().size(), 2u);
    EXPECT_FALSE(progress.Complete());
    // Clicking each difference's top-left corner finds the eight still missing; the two already
    // found leave the count as it was.
    for (const SceneDifference& d : s.differences) {
        progress.Click(d.x, d.y);
    }
    EXPECT_TRUE(progress.Complete());
    EXPECT_EQ(progress.CountText(), "10 / 10");
}

TEST(BoardOptions, CommandLines)
{
    BoardOptions o;
    std::string problem;
    // The --log value is quoted because it holds a space; the quotes are dropped and its
    // backslashes are kept as they are.
    ASSERT_TRUE(ParseBoardOptions("--rect -5,10,800,601 --scene 2 --log \"C:\\a b\\c.log\" --minimized", &o,
                                  &problem));
    EXPECT_EQ(o.x, -5);
    EXPECT_EQ(o.y, 10);
    EXPECT_EQ(o.width, 800);
    EXPECT_EQ(o.height, 601);
    EXPECT_EQ(o.scene, 2);
    EXPECT_EQ(o.clickLog, "C:\\a b\\c.log");
    EXPECT_TRUE(o.minimized);
    // This command line never mentions differences, yet they are on.
    EXPECT_TRUE(o.differences);
    // The same object is parsed again, and only --no-differences turns differences off.
    ASSERT_TRUE(ParseBoardOptions("--no-differences", &o, &problem));
    EXPECT_FALSE(o.differences);

    // Each bad line must fail on a fresh BoardOptions: three rect numbers, a zero width, junk
    // after a number, a scene that is not a number, an unknown flag, and --log with no value.
    for (const char* bad :
         {"--rect 1,2,3", "--rect 1,2,0,5", "--rect 1,2,3,4x", "--scene x", "--bogus", "--log"}) {
        BoardOptions b;
        EXPECT_FALSE(ParseBoardOptions(bad, &b, &problem)) << bad;
        EXPECT_FALSE(problem.empty());
    }
}

}  // namespace
