// Which way a comparison takes within its memory budget: whole where the
// pictures fit, in bands as tall as the budget leaves room for, or none.
#include <gtest/gtest.h>

#include "vellaro-diff/api/MemoryPlan.h"

namespace {

constexpr uint64_t kMiB = 1 << 20;

InputShape Shape(int64_t width, int64_t height, bool inBands = true, uint64_t held = 0)
{
    InputShape s;
    s.width = width;
    s.height = height;
    s.inBands = inBands;
    s.heldBytes = held;
    return s;
}

TEST(MemoryPlan, TheBudgetChoosesThePath)
{
    OutputsAsked none;
    OutputsAsked png;
    png.diff = true;
    OutputsAsked bmp = png;
    bmp.diffWhole = true;
    struct Case {
        const char* name;
        InputShape left, right;
        OutputsAsked outputs;
        bool bandsAllowed;
        uint64_t budget;
        bool fits, banded;
        int32_t bandRows;  // -1: not checked
    };
    const Case cases[] = {
        {"a 4K pair fits whole", Shape(3840, 2160), Shape(3840, 2160), png, true, 1024 * kMiB, true, false,
         0},
        {"exactly the whole pictures' bytes", Shape(100, 100), Shape(100, 100), none, true, 80000, true,
         false, 0},
        // 2 x 4 x 100 bytes a picture row, held four times (the band and
        // three ahead), and four rows around the band.
        {"a byte less: bands as tall as the rest allows", Shape(100, 100), Shape(100, 100), none, true, 79999,
         true, true, (79999 - 4 * 800) / (4 * 800)},
        {"a very tall page in bands", Shape(3000, 200000, true, 30 * kMiB),
         Shape(3000, 200000, true, 30 * kMiB), png, true, 1024 * kMiB, true, true, kMaxBandRows},
        // 80 bytes a picture row: 320 a row of a band, 320 around it.
        {"one row of a band", Shape(10, 1000, true, 500), Shape(10, 1000, true, 500), none, true,
         1000 + 320 + 320, true, true, 1},
        {"not even one row", Shape(10, 1000, true, 500), Shape(10, 1000, true, 500), none, true,
         1000 + 320 + 319, false, false, -1},
        {"a picture read whole is held whole", Shape(10, 1000, false), Shape(10, 1000), none, true,
         40000 + 320 * 3 + 320, true, true, 3},
        // 11 bytes a row of the difference picture, with its filter byte.
        {"a difference picture written whole is held whole", Shape(10, 1000), Shape(10, 1000), bmp, true,
         11000 + 40000 + 331 + 320, true, true, 1},
        {"the game's rule has no bands", Shape(10, 1000), Shape(10, 1000), none, false, 79999, false, false,
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MemoryPlan p = PlanMemory(c.left, c.right, nullptr, c.outputs, c.bandsAllowed, 3, c.budget);
        EXPECT_EQ(p.fits, c.fits);
        EXPECT_EQ(p.banded, c.banded);
        if (c.banded && c.bandRows >= 0) {
            EXPECT_EQ(p.bandRows, c.bandRows);
        }
        if (!p.fits) {
            EXPECT_GT(p.leastBytes, c.budget);
        }
    }
}

// A mask is held whole on either path.
TEST(MemoryPlan, AMaskIsCountedWhole)
{
    const InputShape mask = Shape(100, 100);
    const MemoryPlan without =
        PlanMemory(Shape(100, 100), Shape(100, 100), nullptr, OutputsAsked{}, true, 0, 80000);
    const MemoryPlan with =
        PlanMemory(Shape(100, 100), Shape(100, 100), &mask, OutputsAsked{}, true, 0, 80000);
    EXPECT_FALSE(without.banded);
    EXPECT_TRUE(with.banded);
    EXPECT_EQ(with.wholeBytes, 120000u);
}

}  // namespace
