/*
 * Checks the fast analysis pass against the reference rules stage by stage on generated captures,
 * requiring identical bytes at each stage. Each scene paints a seeded background, adds twelve
 * random rectangles to the left or right side, and packs the capture as a DIB. The luma planes are
 * compared after extraction, then again after marking. Regions are then collected from the marked
 * right planes.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "analysis/DifferenceMarks.h"
#include "analysis/DifferenceRegions.h"
#include "analysis/PictureExtraction.h"
#include "tests/reference/ReferenceAnalysis.h"
#include "tests/support/CaptureBuilder.h"

namespace {

const PictureLayout& L = kGameLayout;

// The whole pass, fast core against the rules as written, on scenes with
// differences of every kind; results must be bit-identical.
TEST(Pipeline, EqualsTheReferenceOnGeneratedCaptures)
{
    // The fixed seed gives the same rectangles on every run, so a failure streamed with its scene
    // number can be reproduced.
    std::mt19937 rng(5);
    for (int scene = 0; scene < 6; ++scene) {
        // The capture size changes per scene (800 x 600, 801 x 599, …) while the layout L stays
        // fixed.
        CaptureBuilder c(800 + scene, 600 - scene);
        c.PaintScene(static_cast<uint32_t>(scene * 977));
        for (int d = 0; d < 12; ++d) {
            const int32_t x = static_cast<int32_t>(rng() % 360);
            const int32_t y = static_cast<int32_t>(rng() % 270);
            const Bgr color{static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()),
                            static_cast<uint8_t>(rng())};
            // Widths run 1 to 20 and heights 1 to 15, at x below 360 and y below 270.
            const int32_t w = 1 + static_cast<int32_t>(rng() % 20);
            const int32_t h = 1 + static_cast<int32_t>(rng() % 15);
            if (rng() % 2) {
                c.FillLeft(x, y, w, h, color);
            } else {
                c.FillRight(x, y, w, h, color);
            }
        }
        const std::vector<uint8_t> dib = c.PackedDib();

        std::vector<uint8_t> left(PlaneSize(L));
        std::vector<uint8_t> right(PlaneSize(L));
        ASSERT_EQ(ExtractLumaPlanes(dib.data(), dib.size(), L, left.data(), right.data()),
                  ExtractStatus::kOk);
        std::vector<uint8_t> refLeft(PlaneSize(L));
        std::vector<uint8_t> refRight(PlaneSize(L));
        reference::ExtractPlanes(dib.data(), L, refLeft.data(), refRight.data());
        ASSERT_EQ(left, refLeft) << scene;
        ASSERT_EQ(right, refRight) << scene;

        MarkDifferences(left.data(), right.data(), L.width, L.height);
        reference::MarkDifferences(refLeft.data(), refRight.data(), L.width, L.height);
        ASSERT_EQ(left, refLeft) << scene;
        ASSERT_EQ(right, refRight) << scene;

        RegionList regions = CollectRegions(right.data(), L.width, L.height);
        // Each list is ordered by its own sort, so the check covers ordering as well as
        // collection.
        SortRegions(regions);
        RegionList refRegions = reference::CollectRegions(refRight.data(), L.width, L.height);
        reference::SortRegions(refRegions);
        EXPECT_EQ(regions, refRegions) << scene;
    }
}

}  // namespace
