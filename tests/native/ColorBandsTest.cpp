// The colour rule read a band of rows at a time gives the whole pictures'
// result: the same runs, counts, regions in order, click points and lines,
// for bands of every height from one row up, where the changes, the regions
// and the anti-aliased edges cross the bands' borders; and so do PNG files
// inflated a band at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tests/native/ColorScene.h"
#include "vellaro-diff/api/MemoryPlan.h"
#include "vellaro-diff/api/vellaro_diff.h"
#include "vellaro-diff/compare/ColorBands.h"
#include "vellaro-diff/io/PngReader.h"
#include "vellaro-diff/io/PngRows.h"
#include "vellaro-diff/io/PngWriter.h"
#include "vellaro-diff/io/ReadAhead.h"

namespace {

using scene::Canvas;
using scene::Color;
using scene::Renderer;

constexpr Color kPage{246, 247, 249, 255};
constexpr Color kInk{30, 36, 48, 255};
constexpr Color kPanel{52, 120, 200, 255};

Picture PictureOf(const Canvas& canvas)
{
    Picture p = NewPicture(canvas.Width(), canvas.Height());
    std::memcpy(p.storage.data(), canvas.Picture().pixels.data(), p.storage.size());
    return p;
}

// A whole picture's rows handed out in order, as a decoder streams them;
// it checks that nothing is asked twice or past the end, and can fail at
// a row as a broken file would.
class PictureRows : public RowSource {
public:
    // A failAt of -1 never fails.
    explicit PictureRows(const Picture& picture, int32_t failAt = -1) : m_picture(picture), m_failAt(failAt)
    {
    }
    int32_t Width() const override { return m_picture.width; }
    int32_t Height() const override { return m_picture.height; }
    // Fails when the rows asked would reach row m_failAt. With failAt 23 and bands of 8, rows 16
    // to 23 give 16 + 8 > 23, so that read fails and m_next stays at 16. Otherwise rows * stride
    // bytes are copied at once from the next row on.
    bool ReadRows(int32_t rows, uint8_t* into, Problem* problem) override
    {
        EXPECT_GT(rows, 0);
        EXPECT_LE(m_next + rows, m_picture.height) << "rows asked past the picture's end";
        // The largest read is kept so a test can bound how many rows a reader holds at one time.
        largestRead = std::max(largestRead, rows);
        if (m_failAt >= 0 && m_next + rows > m_failAt) {
            *problem = "truncated at row " + std::to_string(m_failAt);
            return false;
        }
        std::memcpy(into, m_picture.Row(m_next), static_cast<size_t>(rows) * m_picture.stride);
        m_next += rows;
        return true;
    }
    // Lets a test check that every row of the picture was consumed.
    int32_t RowsRead() const { return m_next; }

    int32_t largestRead = 0;

private:
    // Held by reference: the Picture must outlive this source.
    const Picture& m_picture;
    int32_t m_failAt;
    int32_t m_next = 0;
};

struct Scene {
    const char* name;
    std::function<void(Canvas* left, Canvas* right)> draw;
    int width, height;
    // Sizes of 0 make DrawScene and the PNG test use the left picture's width or height.
    int rightWidth = 0, rightHeight = 0;  // 0: the left picture's
};

// The PNG test uses the third and sixth scenes by index, so reordering this list changes what it
// covers.
const Scene kScenes[] = {
    {"a region spanning many bands",
     [](Canvas*, Canvas* r) { r->Disc(40.3, 60.7, 33.2, kPanel, Renderer::kGrid4); }, 90, 130},
    {"two bars that a row far below joins into one region",
     [](Canvas*, Canvas* r) {
         // Two 4-pixel-wide bars, 80 rows tall at x 10 and 50, and a 3-row bar at row 85 spanning
         // x 10 to 53 that touches both, so the bars join only in rows far below their tops.
         r->Fill(10, 5, 4, 80, kInk);
         r->Fill(50, 5, 4, 80, kInk);
         r->Fill(10, 85, 44, 3, kInk);
     },
     70, 100},
    {"anti-aliased edges drawn by two renderers, on every row",
     [](Canvas* l, Canvas* r) {
         // Both sides draw the same discs with different renderers, so the pictures differ only
         // along anti-aliased edges; the text is shifted by one pixel.
         for (int i = 0; i < 6; ++i) {
             l->Disc(15 + 11.3 * i, 12 + 17.4 * i, 9.6, kInk, Renderer::kGrid4);
             r->Disc(15 + 11.3 * i, 12 + 17.4 * i, 9.6, kInk, Renderer::kGrid16Curved);
         }
         l->Text(4, 40, "band", 2, kInk);
         r->Text(5, 40, "band", 2, kInk);
     },
     90, 120},
    {"the first and the last row",
     [](Canvas*, Canvas* r) {
         // Changes on row 0 and row 49, the last of 50 rows, plus the two corner pixels.
         r->Fill(3, 0, 20, 1, kInk);
         r->Fill(30, 49, 25, 1, kPanel);
         r->Put(0, 0, kPanel);
         r->Put(59, 49, kInk);
     },
     60, 50},
    {"a change on every row",
     [](Canvas* l, Canvas* r) {
         // A fixed seed gives the same pictures on every run; where random() % 3 is 0 the right
         // pixel's red has bit 0x40 flipped, so most rows carry some change.
         std::mt19937 random(7);
         for (int y = 0; y < l->Height(); ++y) {
             for (int x = 0; x < l->Width(); ++x) {
                 const uint8_t v = static_cast<uint8_t>(random());
                 l->Put(x, y, Color{v, static_cast<uint8_t>(v / 2), 90, 255});
                 if (random() % 3 == 0) {
                     r->Put(x, y,
                            Color{static_cast<uint8_t>(v ^ 0x40), static_cast<uint8_t>(v / 2), 90, 255});
                 } else {
                     r->Put(x, y, Color{v, static_cast<uint8_t>(v / 2), 90, 255});
                 }
             }
         }
     },
     40, 70},
    {"a taller and narrower right picture",
     [](Canvas* l, Canvas* r) {
         // The right disc is one pixel to the right, on a 45 by 80 right picture against a 60 by
         // 50 left one.
         l->Disc(20.5, 30.5, 12, kInk, Renderer::kGrid4);
         r->Disc(21.5, 30.5, 12, kInk, Renderer::kGrid4);
     },
     60, 50, 45, 80},
    {"a wider and taller left picture",
     [](Canvas* l, Canvas* r) {
         l->Fill(5, 20, 30, 9, kPanel);
         r->Fill(5, 21, 30, 9, kPanel);
     },
     60, 75, 50, 40},
};

struct Setting {
    const char* name;
    std::function<void(ColorSettings*)> set;
};

const Setting kSettings[] = {
    {"defaults", [](ColorSettings*) {}},
    {"anti-aliased pixels counted", [](ColorSettings* s) { s->includeAntiAliased = true; }},
    {"moved edges counted", [](ColorSettings* s) { s->antiAliasRule = AntiAliasRule::kEdgeNotMoved; }},
    {"no gap, small regions left out, lines and columns",
     [](ColorSettings* s) {
         // Gap 0 and minPixels 3, with line and column capture on, so grouping, dropping small
         // regions and the per-row and per-column outputs are all compared across bands.
         s->gap = 0;
         s->minPixels = 3;
         s->captureLines = true;
         s->captureColumns = true;
     }},
    {"ignored rectangles across bands",
     [](ColorSettings* s) {
         // Two ignored rectangles spread over several rows, so band borders fall inside them.
         s->ignored = {IgnoredRect{0, 3, 30, 17}, IgnoredRect{25, 40, 100, 1}};
         s->captureLines = true;
     }},
};

// The scene's two pictures.
void DrawScene(const Scene& scene, Picture* a, Picture* b)
{
    // Both canvases start as the page colour, so only what draw adds differs.
    Canvas left(scene.width, scene.height, kPage);
    Canvas right(scene.rightWidth ? scene.rightWidth : scene.width,
                 scene.rightHeight ? scene.rightHeight : scene.height, kPage);
    scene.draw(&left, &right);
    *a = PictureOf(left);
    *b = PictureOf(right);
}

// The base settings each Setting changes: threshold 0.1 and gap 4.
ColorSettings Defaults()
{
    ColorSettings s;
    s.threshold = 0.1;
    s.gap = 4;
    return s;
}

// Runs and regions are compared index by index, so the banded path must give them in the same
// order, not just the same set; the size ASSERTs keep the loops in range.
void ExpectSameResult(const ColorResult& whole, const ColorResult& banded)
{
    const ColorComparison& w = whole.comparison;
    const ColorComparison& b = banded.comparison;
    EXPECT_EQ(banded.leftWidth, whole.leftWidth);
    EXPECT_EQ(banded.leftHeight, whole.leftHeight);
    EXPECT_EQ(banded.rightWidth, whole.rightWidth);
    EXPECT_EQ(banded.rightHeight, whole.rightHeight);
    EXPECT_EQ(b.width, w.width);
    EXPECT_EQ(b.height, w.height);
    EXPECT_EQ(b.differentPixels, w.differentPixels);
    EXPECT_EQ(b.antiAliasedPixels, w.antiAliasedPixels);
    EXPECT_EQ(b.excludedPixels, w.excludedPixels);
    EXPECT_EQ(banded.comparedPixels, whole.comparedPixels);
    ASSERT_EQ(b.runs.size(), w.runs.size());
    for (size_t i = 0; i < w.runs.size(); ++i) {
        const PixelRun& x = w.runs[i];
        const PixelRun& y = b.runs[i];
        // Distances are compared with ==, so the banded sums must come out bit for bit equal to
        // the whole picture's.
        EXPECT_TRUE(x.y == y.y && x.x0 == y.x0 && x.x1 == y.x1 && x.kind == y.kind &&
                    x.maxDistance == y.maxDistance && x.distanceSum == y.distanceSum)
            << "run " << i << " at row " << x.y;
    }
    ASSERT_EQ(banded.regions.size(), whole.regions.size());
    for (size_t i = 0; i < whole.regions.size(); ++i) {
        const ColorRegion& x = whole.regions[i];
        const ColorRegion& y = banded.regions[i];
        EXPECT_TRUE(x.kind == y.kind && x.left == y.left && x.top == y.top && x.right == y.right &&
                    x.bottom == y.bottom && x.pixels == y.pixels && x.clickX == y.clickX &&
                    x.clickY == y.clickY && x.maxDistance == y.maxDistance &&
                    x.meanDistance == y.meanDistance)
            << "region " << i;
    }
    EXPECT_EQ(banded.diffLines, whole.diffLines);
    EXPECT_EQ(banded.diffColumns, whole.diffColumns);
}

// Each scene and setting is compared whole once, then banded at heights from one row up to 1000,
// past every scene's height, so that the last height is a single band, on one and on three
// threads.
TEST(ColorBands, EveryBandHeightGivesTheWholePicturesResult)
{
    for (const Scene& scene : kScenes) {
        Picture a, b;
        DrawScene(scene, &a, &b);
        for (const Setting& setting : kSettings) {
            ColorSettings settings = Defaults();
            setting.set(&settings);
            const ColorResult whole = CompareColors(a, b, nullptr, settings, 1);
            // Without some difference, equal results would prove nothing about runs and regions.
            ASSERT_GT(whole.comparison.differentPixels + whole.comparison.antiAliasedPixels, 0u)
                << scene.name;
            for (int32_t bandRows : {1, 2, 3, 4, 5, 7, 16, 64, 1000}) {
                for (int threads : {1, 3}) {
                    SCOPED_TRACE(std::string(scene.name) + ", " + setting.name + ", bands of " +
                                 std::to_string(bandRows) + " rows on " + std::to_string(threads) +
                                 " threads");
                    // New sources each time, since a PictureRows cannot rewind.
                    PictureRows l(a), r(b);
                    ColorResult banded;
                    InputTrouble trouble;
                    ASSERT_TRUE(
                        CompareColorBands(&l, &r, nullptr, settings, bandRows, threads, &banded, &trouble))
                        << trouble.problem.text;
                    ExpectSameResult(whole, banded);
                    // Every row is read, a band and the rows around it at
                    // most at a time.
                    EXPECT_EQ(l.RowsRead(), a.height);
                    EXPECT_EQ(r.RowsRead(), b.height);
                    // A reader may hold a band plus kAntiAliasReach rows above and below it, but
                    // no more.
                    EXPECT_LE(l.largestRead, bandRows + 2 * kAntiAliasReach);
                    EXPECT_LE(r.largestRead, bandRows + 2 * kAntiAliasReach);
                }
            }
        }
    }
}

// Three PNG kinds, 8-bit RGB, RGBA and 16-bit grey with alpha, are decoded whole for the reference
// result and then streamed through PngRows in bands of 5 rows on 2 threads.
TEST(ColorBands, PngFilesReadABandAtATimeGiveTheWholeFilesResult)
{
    const pngkinds::Kind kinds[] = {{"rgb", PNG_COLOR_TYPE_RGB, 8, false, false},
                                    {"rgba", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false},
                                    {"grey alpha 16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, false, false}};
    // The scenes with anti-aliased edges and with pictures of different sizes.
    for (const Scene& scene : {kScenes[2], kScenes[5]}) {
        Canvas left(scene.width, scene.height, kPage);
        Canvas right(scene.rightWidth ? scene.rightWidth : scene.width,
                     scene.rightHeight ? scene.rightHeight : scene.height, kPage);
        scene.draw(&left, &right);
        for (const pngkinds::Kind& kind : kinds) {
            SCOPED_TRACE(std::string(scene.name) + ", " + kind.name);
            const std::vector<uint8_t> l = pngkinds::Encode(left.Picture(), kind);
            const std::vector<uint8_t> r = pngkinds::Encode(right.Picture(), kind);
            Picture a, b;
            Problem problem;
            ASSERT_TRUE(DecodePng(l.data(), l.size(), &a, &problem)) << problem.text;
            ASSERT_TRUE(DecodePng(r.data(), r.size(), &b, &problem)) << problem.text;
            const ColorResult whole = CompareColors(a, b, nullptr, Defaults(), 2);
            PngRows leftRows(l.data(), l.size()), rightRows(r.data(), r.size());
            // Both files must open before any row is read.
            ASSERT_TRUE(leftRows.Open(&problem) && rightRows.Open(&problem)) << problem.text;
            ColorResult banded;
            InputTrouble trouble;
            ASSERT_TRUE(
                CompareColorBands(&leftRows, &rightRows, nullptr, Defaults(), 5, 2, &banded, &trouble))
                << trouble.problem.text;
            ExpectSameResult(whole, banded);
        }
    }
}

// The right picture differs everywhere; the mask's black 20 by 31 block must leave out the same
// 620 pixels whether the pictures are read whole or in bands of 6.
TEST(ColorBands, AMaskLeavesOutTheSamePixels)
{
    Canvas left(50, 60, kPage), right(50, 60, kPage), mask(50, 60, Color{255, 255, 255, 255});
    right.Fill(0, 0, 50, 60, Color{240, 200, 200, 255});
    mask.Fill(10, 7, 20, 31, Color{0, 0, 0, 255});
    const Picture a = PictureOf(left), b = PictureOf(right), m = PictureOf(mask);
    const ColorSettings settings = Defaults();
    const ColorResult whole = CompareColors(a, b, &m, settings, 2);
    ASSERT_EQ(whole.comparison.excludedPixels, 20u * 31u);
    PictureRows l(a), r(b);
    ColorResult banded;
    InputTrouble trouble;
    ASSERT_TRUE(CompareColorBands(&l, &r, &m, settings, 6, 2, &banded, &trouble));
    ExpectSameResult(whole, banded);
}

// A picture that cannot be read to its end is trouble, named as its own,
// also where it fails below the rows the other picture has.
TEST(ColorBands, AnUnreadableRowNamesItsPicture)
{
    // The failing picture is always the taller: row 23 lies within both pictures, row 55 only
    // below the 40 rows of the shorter one.
    const Picture shorter = PictureOf(Canvas(30, 40, kPage));
    const Picture taller = PictureOf(Canvas(30, 70, kPage));
    for (const int32_t failAt : {23, 55}) {
        for (const bool leftFails : {true, false}) {
            SCOPED_TRACE("row " + std::to_string(failAt) + (leftFails ? " of the left" : " of the right"));
            PictureRows l(leftFails ? taller : shorter, leftFails ? failAt : -1);
            PictureRows r(leftFails ? shorter : taller, leftFails ? -1 : failAt);
            ColorResult result;
            InputTrouble trouble;
            EXPECT_FALSE(CompareColorBands(&l, &r, nullptr, Defaults(), 8, 1, &result, &trouble));
            // The trouble names the side that failed and carries the source's text unchanged.
            EXPECT_EQ(trouble.input, leftFails ? Input::kLeft : Input::kRight);
            EXPECT_EQ(trouble.problem.text, "truncated at row " + std::to_string(failAt));
        }
    }
}

}  // namespace

namespace {

// The bytes a result points at, or none.
std::string BytesOf(const vd_bytes& b)
{
    // A null pointer gives an empty string, so outputs not asked for compare equal.
    return b.data != nullptr ? std::string(reinterpret_cast<const char*>(b.data), b.size) : std::string();
}

}  // namespace

// What a caller of the C interface gets is the same whether the pictures
// fit the memory budget whole or are compared a band at a time: the JSON
// and the bytes of each picture drawn, in every form.
TEST(ColorBands, ACallerGetsTheSameWhateverTheBudget)
{
    // The mask matches only the 90 by 130 first scene; its black rows 40 to 69 cross several
    // bands.
    Canvas maskCanvas(90, 130, Color{255, 255, 255, 255});
    maskCanvas.Fill(0, 40, 90, 30, Color{0, 0, 0, 255});
    std::vector<uint8_t> mask;
    ASSERT_TRUE(EncodePng(PictureOf(maskCanvas), &mask));
    for (const Scene& scene : kScenes) {
        Picture a, b;
        DrawScene(scene, &a, &b);
        const vd_rgba l{a.storage.data(), a.width, a.height, 0};
        const vd_rgba r{b.storage.data(), b.width, b.height, 0};
        struct Form {
            const char* name;
            int diff, annotated, diffMask;
            bool masked;
        };
        const Form forms[] = {{"PNG", VD_FORMAT_PNG, VD_FORMAT_PNG, 0, false},
                              {"BMP", VD_FORMAT_BMP, VD_FORMAT_BMP, 0, false},
                              {"undecoded, as a mask", VD_FORMAT_RGBA, VD_FORMAT_NONE, 1, false},
                              {"PNG, with a mask", VD_FORMAT_PNG, VD_FORMAT_PNG, 0, true}};
        for (const Form& form : forms) {
            if (form.masked && (a.width != 90 || a.height != 130)) {
                continue;  // the mask has the left picture's size
            }
            vd_options o;
            vd_default_options(&o);
            o.diff_format = form.diff;
            o.annotated_format = form.annotated;
            o.diff_mask = form.diffMask;
            // Lines and columns are captured, so they appear in the JSON compared below.
            o.capture_diff_lines = o.capture_diff_cols = 1;
            if (form.masked) {
                o.mask_data = mask.data();
                o.mask_size = mask.size();
            }
            // The least the banded path needs, and a budget between it and
            // what the whole path needs.
            OutputsAsked outputs;
            // The outputs given to PlanMemory follow the formats set in o just above.
            outputs.diff = true;
            outputs.diffWhole = form.diff != VD_FORMAT_PNG;
            outputs.annotated = form.annotated != VD_FORMAT_NONE;
            outputs.annotatedWhole = form.annotated == VD_FORMAT_BMP;
            const InputShape left{a.width, a.height, true, 0}, right{b.width, b.height, true, 0};
            const InputShape maskShape{90, 130, false, 0};
            // An unlimited budget gives the whole path's need; one byte less must force bands, and
            // that plan gives the least a banded run needs.
            const MemoryPlan plan = PlanMemory(left, right, form.masked ? &maskShape : nullptr, outputs, true,
                                               ReadAhead::kBandsAhead + 1, UINT64_MAX);
            const MemoryPlan bands = PlanMemory(left, right, form.masked ? &maskShape : nullptr, outputs,
                                                true, ReadAhead::kBandsAhead + 1, plan.wholeBytes - 1);
            ASSERT_TRUE(bands.banded);
            vd_result* whole = vd_compare_rgba(&l, &r, &o);
            ASSERT_NE(whole->status, VD_TROUBLE) << whole->problem;
            // One byte below the banded minimum must be refused as too large.
            o.max_memory = bands.leastBytes - 1;
            vd_result* refused = vd_compare_rgba(&l, &r, &o);
            EXPECT_EQ(refused->trouble_kind, VD_TROUBLE_TOO_LARGE);
            vd_free_result(refused);
            // Budgets at the banded minimum and halfway to the whole path's need; each must give
            // the same JSON, bytes and diff size as the unbudgeted run.
            for (const uint64_t budget : {bands.leastBytes, (bands.leastBytes + plan.wholeBytes) / 2}) {
                SCOPED_TRACE(std::string(scene.name) + ", " + form.name + ", " + std::to_string(budget) +
                             " bytes");
                o.max_memory = budget;
                vd_result* banded = vd_compare_rgba(&l, &r, &o);
                ASSERT_NE(banded->status, VD_TROUBLE) << banded->problem;
                EXPECT_EQ(std::string(banded->json), std::string(whole->json));
                EXPECT_TRUE(BytesOf(banded->diff) == BytesOf(whole->diff));
                EXPECT_TRUE(BytesOf(banded->annotated) == BytesOf(whole->annotated));
                EXPECT_EQ(banded->diff_width, whole->diff_width);
                EXPECT_EQ(banded->diff_height, whole->diff_height);
                vd_free_result(banded);
            }
            vd_free_result(whole);
        }
    }
}

// Beyond the budget: the game's rule, which holds its pictures whole, and a
// budget too small for a band are too large; a budget of nothing is no
// budget at all.
TEST(ColorBands, WhatCannotFitTheBudgetIsTooLarge)
{
    // 200 by 100 at four bytes a pixel is 80000 bytes, twice 160000, the figure the first case's
    // message names.
    const Picture a = PictureOf(Canvas(200, 100, kPage));
    std::vector<uint8_t> png;
    ASSERT_TRUE(EncodePng(a, &png));
    struct Case {
        const char* name;
        int rule;
        uint64_t budget;
        int kind;
        const char* says;
    };
    const Case cases[] = {
        {"the game's rule", VD_RULE_ASSISTANT, 100000, VD_TROUBLE_TOO_LARGE,
         "the pictures need at least 160000 bytes of memory, more than the budget of 100000 bytes"},
        {"a band", VD_RULE_COLOR, 1000, VD_TROUBLE_TOO_LARGE, "more than the budget of 1000 bytes"},
        {"no budget", VD_RULE_COLOR, 0, VD_TROUBLE_BAD_ARGUMENT, "the memory budget is no bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vd_options o;
        vd_default_options(&o);
        o.rule = c.rule;
        o.max_memory = c.budget;
        // The same PNG is both pictures.
        vd_result* r = vd_compare_memory(png.data(), png.size(), png.data(), png.size(), &o);
        EXPECT_EQ(r->status, VD_TROUBLE);
        EXPECT_EQ(r->trouble_kind, c.kind);
        EXPECT_NE(std::string(r->problem).find(c.says), std::string::npos) << r->problem;
        vd_free_result(r);
    }
}

// Rows read ahead on a thread of their own come in order, in any sizes
// asked for; a source that fails is trouble where it fails, and a reader
// let go before the end stops its thread.
TEST(ColorBands, RowsReadAheadComeInOrderAndStopWhereTheSourceFails)
{
    const Picture a = PictureOf(Canvas(13, 101, kPage));
    // Each row's bytes hold its own index, so a row out of order shows in the final comparison.
    Picture numbered = NewPicture(13, 101);
    for (int32_t y = 0; y < numbered.height; ++y) {
        std::fill(numbered.Row(y), numbered.Row(y) + numbered.stride, static_cast<uint8_t>(y));
    }
    for (const int32_t bandRows : {1, 4, 50, 200}) {
        SCOPED_TRACE("bands of " + std::to_string(bandRows));
        PictureRows source(numbered);
        ReadAhead ahead(&source, bandRows);
        std::vector<uint8_t> rows(numbered.storage.size());
        Problem problem;
        int32_t y = 0;
        // 3 + 1 + 7 + 40 + 50 is all 101 rows, in sizes unrelated to the band height, so the read
        // after them is past the end.
        for (const int32_t count : {3, 1, 7, 40, 50}) {
            ASSERT_TRUE(
                ahead.ReadRows(count, rows.data() + static_cast<size_t>(y) * numbered.stride, &problem));
            y += count;
        }
        EXPECT_FALSE(ahead.ReadRows(1, rows.data(), &problem));  // past the end
        EXPECT_TRUE(std::equal(rows.begin(), rows.end(), numbered.storage.begin()));

        PictureRows failing(numbered, 60);
        ReadAhead broken(&failing, bandRows);
        // With bands over 50 rows the first band read already reaches row 60, so even the first 50
        // rows fail.
        EXPECT_EQ(broken.ReadRows(50, rows.data(), &problem), bandRows <= 50);
        // These 51 rows include row 60, so this read fails for every band height, with the
        // source's text.
        EXPECT_FALSE(broken.ReadRows(51, rows.data(), &problem));
        EXPECT_EQ(problem.text, "truncated at row 60");

        PictureRows early(a);
        // Goes out of scope with no rows taken, so its destructor must stop a thread that is still
        // reading.
        ReadAhead letGo(&early, bandRows);  // ends here, its thread mid-picture
    }
}
