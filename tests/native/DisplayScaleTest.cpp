// What a display scale of 125 to 200 % does to the pass, simulated on the
// practice board's scenes. Windows draws the window of a program that
// declares no DPI awareness (the game) stretched by the scale with a smooth
// filter, and gives such a program (the assistant) a copy of the screen
// shrunk back. The two pictures sit at different columns of the window, so
// each comes back blurred at its own sub-pixel phase, and where the two
// blurs differ the rule sees differences that are none. Wine does not scale
// windows, so this arithmetic is what can be run here; it changes nothing in
// the program. The figures are printed for the README.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "analysis/DifferenceMarks.h"
#include "analysis/DifferenceRegions.h"
#include "analysis/Luma.h"
#include "analysis/PictureLayout.h"
#include "practice/PracticeScene.h"

namespace {

// One colour channel of the window, top row first.
struct Channel {
    int width = 0;
    int height = 0;
    std::vector<double> values;
    double& At(int x, int y) { return values[static_cast<size_t>(y) * width + x]; }
    double At(int x, int y) const { return values[static_cast<size_t>(y) * width + x]; }
};

// Resamples every line of `in` (rows when `alongRows`, else columns) to
// `length` samples. Stretching samples linearly at each new pixel's centre;
// shrinking averages the area each new pixel covers.
Channel Resample(const Channel& in, int length, bool alongRows)
{
    const int from = alongRows ? in.width : in.height;
    const int lines = alongRows ? in.height : in.width;
    Channel out;
    out.width = alongRows ? length : in.width;
    out.height = alongRows ? in.height : length;
    out.values.assign(static_cast<size_t>(out.width) * out.height, 0.0);
    const double scale = static_cast<double>(length) / from;
    auto get = [&](int line, int i) { return alongRows ? in.At(i, line) : in.At(line, i); };
    auto put = [&](int line, int i, double v) { (alongRows ? out.At(i, line) : out.At(line, i)) = v; };
    for (int line = 0; line < lines; ++line) {
        for (int i = 0; i < length; ++i) {
            double value = 0;
            if (scale >= 1) {
                const double at = std::clamp((i + 0.5) / scale - 0.5, 0.0, from - 1.0);
                const int i0 = static_cast<int>(at);
                const int i1 = std::min(i0 + 1, from - 1);
                value = get(line, i0) * (1 - (at - i0)) + get(line, i1) * (at - i0);
            } else {
                const double start = i / scale;
                const double end = (i + 1) / scale;
                for (int j = static_cast<int>(start); j < end && j < from; ++j) {
                    value += get(line, j) * (std::min<double>(end, j + 1) - std::max<double>(start, j));
                }
                value /= end - start;
            }
            put(line, i, value);
        }
    }
    return out;
}

struct Figures {
    int falseRegions = 0;    // regions that touch no difference of the scene
    int falseInTopFive = 0;  // of them, among the five an automatic pass clicks
    int missed = 0;          // differences the rule sees at 100 % that no region touches
};

bool Touches(const DiffRegion& r, const SceneDifference& d, int slack)
{
    return r.left <= d.x + d.w - 1 + slack && r.right >= d.x - slack && r.top <= d.y + d.h - 1 + slack &&
           r.bottom >= d.y - slack;
}

// The scene's window stretched by `scale` and read back shrunk, then the pass.
Figures Simulate(const Scene& scene, double scale)
{
    const PictureLayout& layout = kGameLayout;
    const int width = MinWindowWidth(layout);
    const int height = MinWindowHeight(layout);
    const int top = height - layout.bottomOffset - layout.height;
    const int screenWidth = static_cast<int>(std::lround(width * scale));
    const int screenHeight = static_cast<int>(std::lround(height * scale));
    std::vector<uint8_t> left(PlaneSize(layout));
    std::vector<uint8_t> right(PlaneSize(layout));
    std::vector<Channel> readBack;
    for (int c = 0; c < 3; ++c) {
        Channel window{width, height, std::vector<double>(static_cast<size_t>(width) * height, 192.0)};
        for (int y = 0; y < layout.height; ++y) {
            for (int x = 0; x < layout.width; ++x) {
                const size_t at = (static_cast<size_t>(y) * scene.width + x) * 3 + c;
                window.At(layout.leftOffset + x, top + y) = scene.left[at];
                window.At(RightPictureColumn(layout) + x, top + y) = scene.right[at];
            }
        }
        const Channel screen = Resample(Resample(window, screenWidth, true), screenHeight, false);
        readBack.push_back(Resample(Resample(screen, width, true), height, false));
    }
    auto byte = [](double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); };
    for (int y = 0; y < layout.height; ++y) {
        for (int x = 0; x < layout.width; ++x) {
            const int lx = layout.leftOffset + x;
            const int rx = RightPictureColumn(layout) + x;
            left[PlaneIndex(layout, x, y)] =
                Luma(byte(readBack[0].At(lx, top + y)), byte(readBack[1].At(lx, top + y)),
                     byte(readBack[2].At(lx, top + y)));
            right[PlaneIndex(layout, x, y)] =
                Luma(byte(readBack[0].At(rx, top + y)), byte(readBack[1].At(rx, top + y)),
                     byte(readBack[2].At(rx, top + y)));
        }
    }
    MarkDifferences(left.data(), right.data(), layout.width, layout.height);
    RegionList found = CollectRegions(right.data(), layout.width, layout.height);
    SortRegions(found);
    Figures f;
    for (size_t i = 0; i < found.size(); ++i) {
        // A blurred difference spreads by a pixel or two: that is still it.
        const bool real = std::any_of(scene.differences.begin(), scene.differences.end(),
                                      [&](const SceneDifference& d) { return Touches(found[i], d, 2); });
        if (!real) {
            ++f.falseRegions;
            f.falseInTopFive += i < kMaxClicks ? 1 : 0;
        }
    }
    for (const SceneDifference& d : scene.differences) {
        const bool seenAt100 =
            d.kind == DifferenceKind::kLeftBrighter && d.w >= 2 && d.h >= 2 && d.w * d.h >= 16;
        const bool touched =
            std::any_of(found.begin(), found.end(), [&](const DiffRegion& r) { return Touches(r, d, 2); });
        f.missed += seenAt100 && !touched ? 1 : 0;
    }
    return f;
}

// At 100 % the simulation is the identity, and the pass finds exactly what it
// finds on the scenes themselves: the check that the arithmetic adds nothing.
TEST(DisplayScale, AtOneHundredPercentNothingChanges)
{
    for (int index = 0; index < SceneCount(); ++index) {
        const Figures f = Simulate(MakeScene(index), 1.0);
        EXPECT_EQ(f.falseRegions, 0) << "scene " << index;
        EXPECT_EQ(f.missed, 0) << "scene " << index;
    }
}

// The figures at each scale players use, every scene added up.
TEST(DisplayScale, RegionsThatAreNoDifferenceAtEachScale)
{
    std::printf(
        "scale  regions that are no difference  of them among the five clicked  differences missed\n");
    for (double scale : {1.25, 1.5, 1.75, 2.0}) {
        Figures total;
        for (int index = 0; index < SceneCount(); ++index) {
            const Figures f = Simulate(MakeScene(index), scale);
            total.falseRegions += f.falseRegions;
            total.falseInTopFive += f.falseInTopFive;
            total.missed += f.missed;
        }
        std::printf("%4.0f %%  %30d  %30d  %18d   (%d scenes)\n", scale * 100, total.falseRegions,
                    total.falseInTopFive, total.missed, SceneCount());
        RecordProperty("false_regions_at_" + std::to_string(static_cast<int>(scale * 100)),
                       total.falseRegions);
    }
}

}  // namespace
