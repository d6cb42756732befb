// The colour rule end to end: pairs made with known changes, compared by the
// command. Every planted change is a region and nothing else is, either way
// round; the outputs are what scripts rely on; trouble writes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/native/ColorScene.h"
#include "tests/native/DiffCommand.h"
#include "tests/native/PngKinds.h"
#include "analysis/ByteOrder.h"
#include "vellaro-diff/io/Deflate.h"
#include "vellaro-diff/io/PngWriter.h"

namespace {

using scene::Canvas;
using scene::Color;
using scene::Renderer;

constexpr Color kPage{246, 247, 249, 255};
constexpr Color kInk{30, 36, 48, 255};
constexpr Color kPanel{52, 120, 200, 255};

struct Box {
    int left, top, right, bottom;
    bool operator==(const Box& o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

std::ostream& operator<<(std::ostream& out, const Box& b)
{
    return out << "(" << b.left << "," << b.top << ")-(" << b.right << "," << b.bottom << ")";
}

// One printed region line: L T R B PIXELS CX CY MAX MEAN KIND.
struct Found {
    Box box;
    long pixels = 0;
    int clickX = 0, clickY = 0;
    double maxDistance = 0, meanDistance = 0;
    std::string kind;
};

std::vector<Found> ParseRegions(const std::string& text)
{
    std::vector<Found> found;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream in(line);
        Found f;
        in >> f.box.left >> f.box.top >> f.box.right >> f.box.bottom >> f.pixels >> f.clickX >> f.clickY >>
            f.maxDistance >> f.meanDistance >> f.kind;
        EXPECT_FALSE(in.fail()) << "not a region line: " << line;
        found.push_back(f);
    }
    return found;
}

std::vector<Box> Boxes(const std::vector<Found>& found)
{
    std::vector<Box> boxes;
    for (const Found& f : found) {
        boxes.push_back(f.box);
    }
    std::sort(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) {
        return std::tie(a.top, a.left, a.bottom, a.right) < std::tie(b.top, b.left, b.bottom, b.right);
    });
    return boxes;
}

// The same regions in every respect but the side a one-sided part is on.
std::string Mirror(const std::string& kind)
{
    return kind == "only-left" ? "only-right" : kind == "only-right" ? "only-left" : kind;
}

class ColorRule : public DiffCommandTest {
protected:
    std::string SavePicture(const std::string& name, const pngkinds::Rgba& p)
    {
        bool opaque = true;
        for (size_t i = 3; i < p.pixels.size(); i += 4) {
            opaque = opaque && p.pixels[i] == 255;
        }
        const pngkinds::Kind kind{"", opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, 8, false,
                                  false};
        return Save(name, pngkinds::Encode(p, kind));
    }

    // Runs LEFT RIGHT and RIGHT LEFT with `args`; expects the same regions
    // both ways, and the exit status `status` both ways.
    std::vector<Found> CompareBothWays(const Canvas& left, const Canvas& right, const std::string& args,
                                       int status)
    {
        const std::string l = SavePicture("left.png", left.Picture());
        const std::string r = SavePicture("right.png", right.Picture());
        const RunResult forward = Run(l + " " + r + " " + args);
        EXPECT_EQ(forward.status, status) << forward.err;
        EXPECT_EQ(forward.err, "");
        const RunResult backward = Run(r + " " + l + " " + args);
        EXPECT_EQ(backward.status, status) << backward.err;
        const std::vector<Found> a = ParseRegions(forward.out);
        const std::vector<Found> b = ParseRegions(backward.out);
        EXPECT_EQ(a.size(), b.size()) << forward.out << "---\n" << backward.out;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
            EXPECT_EQ(a[i].box, b[i].box);
            EXPECT_EQ(a[i].pixels, b[i].pixels);
            EXPECT_EQ(a[i].clickX, b[i].clickX);
            EXPECT_EQ(a[i].clickY, b[i].clickY);
            EXPECT_DOUBLE_EQ(a[i].maxDistance, b[i].maxDistance);
            EXPECT_EQ(Mirror(a[i].kind), b[i].kind);
        }
        return a;
    }
};

// A page with a panel, a disc and a caption: flat areas, curved and straight
// anti-aliased edges, anti-aliased text.
Canvas Page(int width = 320, int height = 200, Renderer renderer = Renderer::kGrid4)
{
    Canvas c(width, height, kPage);
    c.Fill(20, 20, 120, 60, kPanel);
    c.Disc(230.5, 60.5, 28, kInk, renderer);
    c.Text(30, 120, "SAVE", 3, kInk);
    return c;
}

struct Planted {
    const char* name;
    std::function<void(Canvas& left, Canvas& right)> plant;
    std::vector<Box> expected;  // sorted by top, then left
    std::string args;
};

std::vector<Planted> PlantedChanges()
{
    return {
        {"a recolour of equal brightness",
         // (200, 50, 50) and (0, 150, 60) have the same luminance within 0.05.
         [](Canvas& l, Canvas& r) {
             l.Fill(200, 150, 30, 20, {200, 50, 50, 255});
             r.Fill(200, 150, 30, 20, {0, 150, 60, 255});
         },
         {{200, 150, 229, 169}},
         ""},
        {"brighter on the left, brighter on the right",
         [](Canvas& l, Canvas&) {
             l.Fill(40, 30, 10, 10, {255, 255, 255, 255});  // on the panel: brighter on the left
             l.Fill(290, 170, 12, 8, kInk);                 // on the page: brighter on the right
         },
         {{40, 30, 49, 39}, {290, 170, 301, 177}},
         ""},
        {"one-pixel lines and a speck",
         [](Canvas&, Canvas& r) {
             r.Fill(160, 100, 40, 1, kInk);
             r.Fill(300, 10, 1, 30, kInk);
             r.Put(5, 190, kInk);
         },
         {{300, 10, 300, 39}, {160, 100, 199, 100}, {5, 190, 5, 190}},
         ""},
        {"anti-aliased edges drawn by another renderer",
         [](Canvas&, Canvas& r) { r = Page(320, 200, Renderer::kGrid16Curved); },
         {},
         ""},
        {"an ignored change and one outside the ignored area",
         [](Canvas&, Canvas& r) {
             r.Fill(250, 150, 20, 20, kPanel);
             r.Fill(10, 180, 8, 8, kPanel);
         },
         {{10, 180, 17, 187}},
         "--ignore 240,140,40,40"},
        {"changes at most four unchanged pixels apart are one region",
         [](Canvas&, Canvas& r) {
             r.Fill(180, 150, 5, 5, kInk);
             r.Fill(189, 159, 5, 5, kInk);  // four unchanged pixels between, across and down
             r.Fill(200, 150, 5, 5, kInk);  // five
         },
         {{180, 150, 193, 163}, {200, 150, 204, 154}},
         ""},
        {"and separate with a gap of three",
         [](Canvas&, Canvas& r) {
             r.Fill(180, 150, 5, 5, kInk);
             r.Fill(189, 159, 5, 5, kInk);
         },
         {{180, 150, 184, 154}, {189, 159, 193, 163}},
         "--gap 3"},
    };
}

TEST_F(ColorRule, EveryPlantedChangeIsARegionAndNothingElse)
{
    for (const Planted& p : PlantedChanges()) {
        SCOPED_TRACE(p.name);
        Canvas left = Page();
        Canvas right = Page();
        p.plant(left, right);
        const int status = p.expected.empty() ? 0 : 1;
        const std::vector<Found> found = CompareBothWays(left, right, p.args, status);
        EXPECT_EQ(Boxes(found), p.expected);
        for (const Found& f : found) {
            EXPECT_EQ(f.kind, "changed");
            // The click point is one of the region's own pixels, inside its box.
            EXPECT_TRUE(f.clickX >= f.box.left && f.clickX <= f.box.right && f.clickY >= f.box.top &&
                        f.clickY <= f.box.bottom);
            EXPECT_GT(f.maxDistance, 0.1);
            EXPECT_LE(f.meanDistance, f.maxDistance);
        }
    }
}

TEST_F(ColorRule, TheGamesRuleMissesWhatTheColorRuleFinds)
{
    Canvas left = Page();
    Canvas right = Page();
    left.Fill(200, 150, 30, 20, {200, 50, 50, 255});
    right.Fill(200, 150, 30, 20, {0, 150, 60, 255});  // same brightness
    right.Fill(160, 100, 40, 1, kInk);                // a line
    const std::string l = SavePicture("left.png", left.Picture());
    const std::string r = SavePicture("right.png", right.Picture());
    EXPECT_EQ(Run("--rule assistant " + l + " " + r).status, 0);
    EXPECT_EQ(ParseRegions(Run(l + " " + r).out).size(), 2u);
}

TEST_F(ColorRule, AntiAliasedPixelsAreCountedOnlyWhenAskedFor)
{
    const Canvas left = Page();
    const Canvas right = Page(320, 200, Renderer::kGrid16Curved);
    const std::string l = SavePicture("left.png", left.Picture());
    const std::string r = SavePicture("right.png", right.Picture());
    const RunResult plain = Run(l + " " + r + " --json");
    EXPECT_EQ(plain.status, 0) << plain.out;
    EXPECT_NE(plain.out.find("\"differentPixels\":0,"), std::string::npos) << plain.out;
    EXPECT_EQ(plain.out.find("\"antiAliasedPixels\":0,"), std::string::npos) << "edges were not told apart";
    // Counted, the edge pixels are regions around the disc's rim only.
    const std::vector<Found> counted = CompareBothWays(left, right, "--include-aa", 1);
    ASSERT_FALSE(counted.empty());
    for (const Found& f : counted) {
        EXPECT_GE(f.box.left, 200);
        EXPECT_LE(f.box.right, 260);
        EXPECT_GE(f.box.top, 30);
        EXPECT_LE(f.box.bottom, 90);
    }
}

TEST_F(ColorRule, TextShiftedByAPixelIsFoundAndWithMovedEdgesCountedIsOneRegion)
{
    Canvas left(260, 80, kPage);
    Canvas right(260, 80, kPage);
    // 14 pixels high, as interface text is.
    left.Text(20, 20, "OKAVES", 2, kInk);
    right.Text(21, 20, "OKAVES", 2, kInk);
    int r = 0, b = 0;
    Canvas::TextBox(21, 20, "OKAVES", 2, &r, &b);
    auto insideText = [&](const Box& box) {
        EXPECT_GE(box.left, 19);
        EXPECT_GE(box.top, 19);
        EXPECT_LE(box.right, r + 1);
        EXPECT_LE(box.bottom, b + 1);
    };
    // By default the moved edges are anti-aliasing where they border flat
    // areas of both pictures; the strokes that moved are still changes.
    const std::vector<Found> plain = CompareBothWays(left, right, "", 1);
    ASSERT_FALSE(plain.empty());
    for (const Found& f : plain) {
        insideText(f.box);
    }
    // Counting moved edges, the whole word is one region (six letters of 12
    // pixels), and more of its pixels differ.
    const std::vector<Found> strict = CompareBothWays(left, right, "--count-moved-edges", 1);
    ASSERT_EQ(strict.size(), 1u);
    insideText(strict[0].box);
    EXPECT_GT(strict[0].box.right - strict[0].box.left, 60);
    long plainPixels = 0;
    for (const Found& f : plain) {
        plainPixels += f.pixels;
    }
    EXPECT_GT(strict[0].pixels, plainPixels);
}

// Pixels with alpha are laid over a backdrop of their own, as pixelmatch 7
// lays them (dark or light by their place), so that alpha alone is a change.
TEST_F(ColorRule, AlphaIsLaidOverABackdropOfItsOwn)
{
    Canvas left(64, 48, {255, 255, 255, 255});
    Canvas right(64, 48, {255, 255, 255, 255});
    // Invisible either way: any colour at alpha 0 against any at alpha 0.
    left.Fill(0, 0, 20, 20, {255, 0, 0, 0});
    right.Fill(0, 0, 20, 20, {0, 0, 255, 0});
    // Seen: nothing where white was (over white it would not be), and half
    // transparent black.
    right.Fill(30, 0, 10, 10, {12, 34, 56, 0});
    right.Fill(40, 30, 6, 4, {0, 0, 0, 128});
    const std::vector<Found> found = CompareBothWays(left, right, "", 1);
    EXPECT_EQ(Boxes(found), (std::vector<Box>{{30, 0, 39, 9}, {40, 30, 45, 33}}));
    // The same colour at two alphas differs; at one alpha it does not.
    Canvas faded(64, 48, {40, 120, 200, 200});
    Canvas fainter(64, 48, {40, 120, 200, 200});
    fainter.Fill(8, 8, 4, 4, {40, 120, 200, 60});
    EXPECT_EQ(Boxes(CompareBothWays(faded, fainter, "", 1)), (std::vector<Box>{{8, 8, 11, 11}}));
    CompareBothWays(faded, faded, "", 0);
    // An RGB picture and an RGBA picture of the same opaque pixels are the same.
    Canvas opaque(64, 48, {10, 200, 30, 255});
    const std::string rgb =
        Save("rgb.png", pngkinds::Encode(opaque.Picture(), {"", PNG_COLOR_TYPE_RGB, 8, false, false}));
    const std::string rgba =
        Save("rgba.png", pngkinds::Encode(opaque.Picture(), {"", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false}));
    EXPECT_EQ(Run(rgb + " " + rgba).status, 0);
}

TEST_F(ColorRule, DifferentSizesCompareTheCommonAreaAndListTheRest)
{
    Canvas left = Page(320, 200);
    Canvas right = Page(340, 190);
    right.Fill(50, 150, 4, 4, kPanel);
    const std::vector<Found> found = CompareBothWays(left, right, "", 1);
    ASSERT_EQ(found.size(), 3u);
    // Largest first: 20 columns of the right picture, 10 rows of the left one, the change.
    EXPECT_EQ(found[0].box, (Box{320, 0, 339, 189}));
    EXPECT_EQ(found[0].kind, "only-right");
    EXPECT_EQ(found[0].pixels, 20 * 190);
    EXPECT_EQ(found[1].box, (Box{0, 190, 319, 199}));
    EXPECT_EQ(found[1].kind, "only-left");
    EXPECT_EQ(found[2].box, (Box{50, 150, 53, 153}));
    EXPECT_EQ(found[2].kind, "changed");
    // Sizes alone differ: still a difference.
    const std::string a = SavePicture("a.png", Page(320, 200).Picture());
    const std::string b = SavePicture("b.png", Page(320, 201).Picture());
    EXPECT_EQ(Run(a + " " + b).status, 1);
    const RunResult strict = Run(a + " " + b + " --same-size");
    EXPECT_EQ(strict.status, 2);
    EXPECT_NE(strict.err.find(b), std::string::npos) << strict.err;
    EXPECT_NE(strict.err.find("differs"), std::string::npos) << strict.err;
}

TEST_F(ColorRule, AMaskLeavesOutWhereItIsBlack)
{
    Canvas left = Page();
    Canvas right = Page();
    right.Fill(250, 150, 20, 20, kPanel);
    right.Fill(10, 180, 8, 8, kPanel);
    Canvas mask(320, 200, {255, 255, 255, 255});
    mask.Fill(240, 140, 60, 50, {0, 0, 0, 255});
    SavePicture("mask.png", mask.Picture());
    const std::vector<Found> found = CompareBothWays(left, right, "--mask " + Path("mask.png"), 1);
    EXPECT_EQ(Boxes(found), (std::vector<Box>{{10, 180, 17, 187}}));
    // Everything masked: the same.
    Canvas black(320, 200, {0, 0, 0, 255});
    SavePicture("black.png", black.Picture());
    CompareBothWays(left, right, "--mask " + Path("black.png"), 0);
}

TEST_F(ColorRule, TextAndJsonSayTheSameInTheirDocumentedForms)
{
    Canvas left = Page();
    Canvas right = Page();
    right.Fill(40, 30, 10, 10, {255, 255, 255, 255});
    const std::string l = SavePicture("left.png", left.Picture());
    const std::string r = SavePicture("right.png", right.Picture());
    const RunResult text = Run(l + " " + r + " --threshold 0.05 --gap 1 --min-pixels 2");
    ASSERT_EQ(text.status, 1);
    const std::vector<Found> found = ParseRegions(text.out);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].box, (Box{40, 30, 49, 39}));
    EXPECT_EQ(found[0].pixels, 100);
    EXPECT_EQ(found[0].clickX, 45);  // the pixel nearest the centre (44.5, 34.5), rounded half away
    EXPECT_EQ(found[0].clickY, 34);
    EXPECT_NE(text.out.find("# 100 of 64000 pixels differ (0.1562 %), 0 anti-aliased, 1 region\n"),
              std::string::npos)
        << text.out;

    const RunResult json = Run(l + " " + r + " --threshold 0.05 --gap 1 --min-pixels 2 --json");
    ASSERT_EQ(json.status, 1);
    for (const char* field :
         {"{\"version\":1,\"rule\":\"color\",", "\"threshold\":0.0500,", "\"includeAntiAliased\":false,",
          "\"gap\":1,", "\"minPixels\":2,", "\"ignore\":[],", "\"mask\":null,",
          "\"width\":320,\"height\":200}", "\"compared\":{\"width\":320,\"height\":200,\"pixels\":64000}",
          "\"different\":true,", "\"differentPixels\":100,", "\"differentPercent\":0.156250,",
          "\"regions\":[{\"kind\":\"changed\",\"left\":40,\"top\":30,\"right\":49,\"bottom\":39,\"pixels\":"
          "100,"
          "\"click\":{\"x\":45,\"y\":34}"}) {
        EXPECT_NE(json.out.find(field), std::string::npos) << field << "\n" << json.out;
    }
    EXPECT_EQ(std::count(json.out.begin(), json.out.end(), '\n'), 1);
    // Identical pictures: exit 0, no region, the summary says so.
    const RunResult same = Run(l + " " + l);
    EXPECT_EQ(same.status, 0);
    EXPECT_EQ(same.out, "# 0 of 64000 pixels differ (0.0000 %), 0 anti-aliased, 0 regions\n");
}

TEST_F(ColorRule, DiffAndAnnotatedPicturesShowWhereTheChangesAre)
{
    Canvas left = Page();
    Canvas right = Page(320, 200, Renderer::kGrid16Curved);
    right.Fill(40, 150, 10, 10, kInk);
    const std::string l = SavePicture("left.png", left.Picture());
    const std::string r = SavePicture("right.png", right.Picture());
    const RunResult run = Run(l + " " + r + " --diff " + Path("d.png") + " --annotate " + Path("a.png"));
    ASSERT_EQ(run.status, 1) << run.err;
    pngkinds::Rgba diff, annotated;
    const std::string d = Slurp(Path("d.png"));
    ASSERT_TRUE(pngkinds::Decode(std::vector<uint8_t>(d.begin(), d.end()), &diff));
    const std::string a = Slurp(Path("a.png"));
    ASSERT_TRUE(pngkinds::Decode(std::vector<uint8_t>(a.begin(), a.end()), &annotated));
    ASSERT_EQ(diff.width, 320);
    auto is = [](const uint8_t* p, uint8_t r, uint8_t g, uint8_t b) {
        return p[0] == r && p[1] == g && p[2] == b;
    };
    EXPECT_TRUE(is(diff.At(45, 155), 230, 20, 20)) << "a changed pixel is red";
    int yellow = 0;
    for (int y = 30; y < 92; ++y) {
        for (int x = 200; x < 262; ++x) {
            yellow += is(diff.At(x, y), 245, 190, 0) ? 1 : 0;
        }
    }
    EXPECT_GT(yellow, 20) << "the disc's edge pixels are yellow";
    const uint8_t* page = diff.At(5, 5);
    EXPECT_TRUE(page[0] == page[1] && page[1] == page[2] && page[0] > 200) << "the rest is washed-out grey";
    // The annotated picture: the left picture, the box one pixel outside the region.
    EXPECT_TRUE(is(annotated.At(39, 149), 255, 0, 0));
    EXPECT_TRUE(is(annotated.At(5, 5), kPage.r, kPage.g, kPage.b));
}

TEST_F(ColorRule, ADiffMaskHoldsOnlyTheChangesAndIsSeeThroughElsewhere)
{
    Canvas left = Page();
    Canvas right = Page(330, 200);
    right.Fill(40, 150, 10, 10, kInk);
    const std::string l = SavePicture("left.png", left.Picture());
    const std::string r = SavePicture("right.png", right.Picture());
    const RunResult run = Run(l + " " + r + " --diff " + Path("d.png") + " --diff-mask");
    ASSERT_EQ(run.status, 1) << run.err;
    pngkinds::Rgba diff;
    const std::string d = Slurp(Path("d.png"));
    ASSERT_TRUE(pngkinds::Decode(std::vector<uint8_t>(d.begin(), d.end()), &diff));
    ASSERT_EQ(diff.width, 330);
    auto is = [](const uint8_t* p, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        return p[0] == r && p[1] == g && p[2] == b && p[3] == a;
    };
    EXPECT_TRUE(is(diff.At(45, 155), 230, 20, 20, 255)) << "a changed pixel is red";
    EXPECT_EQ(diff.At(5, 5)[3], 0) << "the unchanged page is see-through";
    EXPECT_TRUE(diff.At(325, 5)[3] == 255 && diff.At(325, 5)[2] > diff.At(325, 5)[0])
        << "what only the right picture has is blue";
    // Without a difference picture to draw, the flag is a mistake, said so.
    const RunResult alone = Run(l + " " + r + " --diff-mask");
    EXPECT_EQ(alone.status, 2);
    EXPECT_NE(alone.err.find("--diff-mask draws the picture of --diff"), std::string::npos) << alone.err;
}

// The page of every pixel of a colour, a box of 4 x 4 changed and, on the
// right, 10 columns only the right picture has: the difference picture in
// the colour asked for, over as much white as asked for, and the rows and
// columns that differ, in text and JSON alike.
TEST_F(ColorRule, TheDiffColourOverlayAndTheRowsAndColumnsThatDiffer)
{
    Canvas left(40, 30, {51, 102, 153, 255});
    Canvas right(50, 30, {51, 102, 153, 255});
    right.Fill(6, 8, 4, 4, kInk);
    const std::string l = SavePicture("left.png", left.Picture());
    const std::string r = SavePicture("right.png", right.Picture());
    struct Case {
        const char* options;
        uint8_t changed[3];
        int page;  // the grey of the page: its brightness under the white
    };
    // The page's step on the grey ramp is 94 (its brightness is 92).
    const Case cases[] = {
        {"", {230, 20, 20}, 175},
        {"--diff-color '#00FF00' --diff-overlay 0", {0, 255, 0}, 94},
        {"--diff-color 1a2b3c --diff-overlay 1", {0x1a, 0x2b, 0x3c}, 255},
        {"--diff-overlay 0.2", {230, 20, 20}, 126},
    };
    for (const Case& c : cases) {
        const RunResult run = Run(l + " " + r + " --diff " + Path("d.png") + " " + c.options);
        ASSERT_EQ(run.status, 1) << c.options << ": " << run.err;
        pngkinds::Rgba diff;
        const std::string d = Slurp(Path("d.png"));
        ASSERT_TRUE(pngkinds::Decode(std::vector<uint8_t>(d.begin(), d.end()), &diff));
        const uint8_t* changed = diff.At(7, 9);
        EXPECT_EQ(std::vector<int>(changed, changed + 3), std::vector<int>(c.changed, c.changed + 3))
            << c.options;
        const uint8_t* page = diff.At(1, 1);
        EXPECT_EQ(std::vector<int>(page, page + 3), std::vector<int>(3, c.page)) << c.options;
    }
    // 8 to 11 changed, and every row has the right picture's 10 columns; 6
    // to 9 changed, and 40 to 49 only the right picture has.
    const RunResult text = Run(l + " " + r + " --diff-lines --diff-cols");
    std::string rows;
    for (int y = 0; y < 30; ++y) {
        rows += (y == 0 ? "" : ",") + std::to_string(y);
    }
    EXPECT_NE(text.out.find("\n# lines " + rows + "\n# cols 6,7,8,9,40,41,42,43,44,45,46,47,48,49\n"),
              std::string::npos)
        << text.out;
    const RunResult json = Run(l + " " + r + " --json --diff-cols");
    EXPECT_NE(json.out.find(",\"diffCols\":[6,7,8,9,40,41,42,43,44,45,46,47,48,49]}"), std::string::npos)
        << json.out;
    EXPECT_EQ(json.out.find("diffLines"), std::string::npos) << "only what is asked for";
    // The same pictures: the lists are there, and empty.
    const RunResult same = Run(l + " " + l + " --json --diff-lines --diff-cols");
    EXPECT_NE(same.out.find("\"diffLines\":[],\"diffCols\":[]}"), std::string::npos) << same.out;
    EXPECT_NE(Run(l + " " + l + " --diff-lines").out.find("# lines none\n"), std::string::npos);
}

TEST_F(ColorRule, TroubleIsNamedInOneLineAndWritesNothing)
{
    Canvas left = Page();
    Canvas right = Page();
    right.Fill(40, 30, 10, 10, {255, 255, 255, 255});
    const std::string l = SavePicture("left.png", left.Picture());
    const std::string r = SavePicture("right.png", right.Picture());
    SavePicture("small-mask.png", Canvas(10, 10, {255, 255, 255, 255}).Picture());
    // A PNG whose header claims 100000 x 100000 pixels over the pixel data of
    // one: beyond any budget, and refused first for what its file cannot hold.
    Picture one = NewPicture(1, 1);
    std::fill(one.storage.begin(), one.storage.end(), uint8_t{255});
    std::vector<uint8_t> claims;
    ASSERT_TRUE(EncodePng(one, &claims));
    for (const size_t at : {16, 20}) {
        WriteU32BE(&claims[at], 100000);
    }
    WriteU32BE(&claims[29], Crc32(&claims[12], 17));
    Save("claims-more.png", claims);
    const std::string outputs = " --diff " + Path("d.png") + " --annotate " + Path("a.png");
    struct Case {
        const char* args;
        const char* says;
        const char* kind;
    };
    const Case cases[] = {
        {"{L} {R} --threshold 1.5", "--threshold: '1.5' is not a number from 0 to 1", "bad-argument"},
        {"{L} {R} --threshold abc", "--threshold: 'abc'", "bad-argument"},
        {"{L} {R} --gap -1", "--gap: '-1'", "bad-argument"},
        {"{L} {R} --min-pixels 2x", "--min-pixels: '2x'", "bad-argument"},
        {"{L} {R} --ignore 1,2,3", "--ignore: '1,2,3'", "bad-argument"},
        {"{L} {R} --ignore 1,2,0,4", "--ignore: '1,2,0,4'", "bad-argument"},
        {"{L} {R} --rule fuzzy", "--rule: 'fuzzy'", "bad-argument"},
        {"{L} {R} --diff-color red", "--diff-color: 'red' is not a colour #RRGGBB", "bad-argument"},
        {"{L} {R} --diff-color '#12345'", "--diff-color: '#12345'", "bad-argument"},
        {"{L} {R} --diff-overlay 1.5", "--diff-overlay: '1.5' is not a number from 0 to 1", "bad-argument"},
        {"{L} {R} --max-memory 0", "--max-memory: '0' is not a size in bytes above 0", "bad-argument"},
        {"{L} {R} --max-memory 2T", "--max-memory: '2T'", "bad-argument"},
        {"{L} {R} --max-memory 1.5G", "--max-memory: '1.5G'", "bad-argument"},
        {"{L} {R} --max-memory 2k", "the pictures need at least", "too-large"},
        {"{L} {OUT}/claims-more.png", "claims-more.png: unreadable PNG (", "unreadable"},
        {"{L} {R} --rule assistant --diff-lines", "--diff-lines applies to --rule color only",
         "bad-argument"},
        {"{L} {R} --marks {OUT}/m.png", "--marks applies to --rule assistant only", "bad-argument"},
        {"{L} {R} --rule assistant --threshold 0.2", "--threshold applies to --rule color only",
         "bad-argument"},
        {"{L} --rule color", "--rule color compares two pictures", "bad-argument"},
        {"{L} {R} --out {OUT}/o", "--out applies to --batch only", "bad-argument"},
        {"{L} {R} --bogus", "unknown option '--bogus'", "bad-argument"},
        {"{L} {R} --diff", "--diff needs a value", "bad-argument"},
        {"{L} {R} {L}", "unexpected argument", "bad-argument"},
        {"{L} {R} --diff {OUT}/x.png --annotate {OUT}/x.png", "--annotate and --diff name the same file",
         "bad-argument"},
        {"{L} {R} --diff {OUT}/x.png --annotate {OUT}/./sub/../x.png", "name the same file", "bad-argument"},
        {"{L} {R} --diff {L}", "would overwrite an input", "bad-argument"},
        {"{L} {OUT}/missing.png", "missing.png", "file-not-exists"},
        {"{OUT} {R}", "Is a directory", "unreadable"},
        {"{L} {OUT}", "Is a directory", "unreadable"},
        {"{L} {R} --mask {OUT}/missing-mask.png", "missing-mask.png", "file-not-exists"},
        {"{L} {R} --mask {OUT}/small-mask.png", "small-mask.png: mask size 10 x 10 differs", "bad-argument"},
        {"{L} {R} --diff {OUT}/no/such/folder/d.png", "no/such/folder/d.png: cannot write", "cannot-write"},
    };
    for (const Case& c : cases) {
        std::string args = c.args;
        for (const auto& [from, to] :
             {std::pair<std::string, std::string>{"{OUT}", m_dir}, {"{L}", l}, {"{R}", r}}) {
            for (size_t at = args.find(from); at != std::string::npos; at = args.find(from)) {
                args.replace(at, from.size(), to);
            }
        }
        const bool withOutputs = std::string(c.args).find("--diff") == std::string::npos &&
                                 std::string(c.args).find("--marks") == std::string::npos;
        const RunResult run = Run(args + (withOutputs ? outputs : ""));
        EXPECT_EQ(run.status, 2) << c.args << ": " << run.err;
        EXPECT_EQ(run.out, "") << c.args;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.args << ": " << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << c.args << ": " << run.err;
        // Asked for as JSON, the same trouble is one object that names its kind.
        const RunResult json = Run("--json " + args + (withOutputs ? outputs : ""));
        EXPECT_EQ(json.status, 2) << c.args;
        EXPECT_EQ(json.out.rfind("{\"version\":1,\"trouble\":\"" + std::string(c.kind) + "\"", 0), 0u)
            << c.args << ": " << json.out;
        for (const char* file : {"d.png", "a.png", "x.png", "m.png"}) {
            EXPECT_FALSE(Exists(Path(file))) << c.args << " left " << file;
        }
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(m_dir, ignored)) {
            EXPECT_EQ(entry.path().string().find(".part"), std::string::npos)
                << c.args << " left " << entry.path();
        }
    }
}

}  // namespace
