// End-to-end checks of the vellaro-diff command on captures the test makes.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tests/native/DiffCommand.h"
#include "tests/native/PngKinds.h"
#include "tests/support/CaptureBuilder.h"
#include "vellaro-diff/api/vellaro_diff.h"
#include "vellaro-diff/compare/Annotation.h"
#include "vellaro-diff/io/BmpWriter.h"
#include "vellaro-diff/io/PngReader.h"
#include "vellaro-diff/io/PngWriter.h"

namespace {

// A named fixture, so these end-to-end tests share DiffCommandTest's helpers for running the
// command and handling files.
class VellaroDiff : public DiffCommandTest {};

// Sets a pixel to a grey level, opaque.
void Paint(Picture* p, int32_t x, int32_t y, uint8_t value)
{
    uint8_t* d = p->Pixel(x, y);
    // Red, green and blue are made equal, so the order of the colour bytes does not matter here.
    d[0] = d[1] = d[2] = value;
    d[3] = 255;
}

// A capture with two left-brighter blocks, one right-brighter block and a
// one-pixel line, in a window 800 x 600.
CaptureBuilder ExampleCapture()
{
    CaptureBuilder c(800, 600);
    c.PaintScene(1234);
    // Blocks are placed in picture coordinates, as the output shows: this 10 x 8 block at (20, 30)
    // is reported as 20 30 29 37, with area 9 * 7 = 63.
    c.FillLeft(20, 30, 10, 8, {250, 250, 250});  // 10 x 8, brighter on the left
    c.FillRight(20, 30, 10, 8, {0, 0, 0});
    // This 6 x 6 block appears as 200 100 205 105, with area 5 * 5 = 25.
    c.FillLeft(200, 100, 6, 6, {255, 255, 255});
    c.FillRight(200, 100, 6, 6, {0, 0, 0});
    c.FillLeft(300, 200, 12, 12, {0, 0, 0});  // right brighter: never found
    c.FillRight(300, 200, 12, 12, {255, 255, 255});
    // The line is marked, but it is not reported as a region.
    c.FillLeft(50, 250, 100, 1, {255, 255, 255});  // one pixel high
    c.FillRight(50, 250, 100, 1, {0, 0, 0});
    return c;
}

// Each line gives left, top, right, bottom, area, then a click point in window coordinates. The
// pair form reports the same regions with clicks 24 33 and 202 102, so the left picture sits 10
// across and 186 down in the window.
const char kExampleText[] =
    "20 30 29 37 63 34 219\n"
    "200 100 205 105 25 212 288\n";

TEST_F(VellaroDiff, PrintsSortedRegionsForEveryBmpKind)
{
    const CaptureBuilder c = ExampleCapture();
    // A bottom-up 24-bit, a top-down 24-bit and a 32-bit BMP of one capture must all give the same
    // text.
    for (const auto& file : {c.Bmp24(), c.Bmp24TopDown(), c.Bmp32()}) {
        const RunResult r = Run(Save("capture.bmp", file));
        // Status 1 means regions were found; 0 means none and 2 means trouble, as the help text
        // says.
        EXPECT_EQ(r.status, 1) << r.err;  // regions found
        EXPECT_EQ(r.out, kExampleText);
        EXPECT_EQ(r.err, "");
    }
}

TEST_F(VellaroDiff, JsonOutput)
{
    const std::string capture = Save("capture.bmp", ExampleCapture().Bmp24());
    const RunResult r = Run(capture + " --json");
    EXPECT_EQ(r.status, 1);
    // The JSON carries the same regions and click points as the text form, in the same order,
    // after the version and the rule's name.
    EXPECT_EQ(r.out,
              "{\"version\":1,\"rule\":\"assistant\",\"capture\":{\"path\":\"" + capture +
                  "\",\"width\":800,\"height\":600},\"different\":true,"
                  "\"regions\":[{\"left\":20,\"top\":30,\"right\":29,\"bottom\":37,\"area\":63,"
                  "\"click\":{\"x\":34,\"y\":219}},{\"left\":200,\"top\":100,\"right\":205,\"bottom\":105,"
                  "\"area\":25,\"click\":{\"x\":212,\"y\":288}}]}\n");
}

TEST_F(VellaroDiff, WritesPlanesAndOverlay)
{
    const CaptureBuilder c = ExampleCapture();
    // One run writes three outputs: the mark plane and the difference map as binary PGM, and the
    // overlay as BMP.
    const RunResult r = Run(Save("capture.bmp", c.Bmp24()) + " --marks " + Path("m.pgm") + " --diffmap " +
                            Path("d.pgm") + " --overlay " + Path("o.bmp"));
    ASSERT_EQ(r.status, 1) << r.err;

    // Both planes are 381 x 286, the size of one picture in the window, not of the 800 x 600
    // window.
    const std::string header = "P5\n381 286\n255\n";
    const std::string marks = Slurp(Path("m.pgm"));
    const std::string diff = Slurp(Path("d.pgm"));
    ASSERT_EQ(marks.size(), header.size() + 381 * 286);
    ASSERT_EQ(diff.size(), header.size() + 381 * 286);
    EXPECT_EQ(marks.substr(0, header.size()), header);
    // PGM bytes follow the header row by row, top row first, one byte a pixel; 0 is marked and 255
    // is not.
    auto at = [&](const std::string& pgm, int x, int y) {
        return static_cast<uint8_t>(pgm[header.size() + static_cast<size_t>(y) * 381 + x]);
    };
    // Top row first: the first block's top-left corner is marked in both.
    EXPECT_EQ(at(marks, 20, 30), 0);
    EXPECT_EQ(at(diff, 20, 30), 0);
    EXPECT_EQ(at(marks, 19, 30), 255);
    // The one-pixel line is marked but not in the difference map.
    EXPECT_EQ(at(marks, 60, 250), 0);
    EXPECT_EQ(at(diff, 60, 250), 255);
    // Right-brighter block: no mark.
    EXPECT_EQ(at(marks, 305, 205), 255);

    std::vector<uint8_t> bmpBytes;
    const std::string overlay = Slurp(Path("o.bmp"));
    bmpBytes.assign(overlay.begin(), overlay.end());
    // The file is a 54-byte header followed by 286 rows of 1144 bytes each.
    ASSERT_EQ(bmpBytes.size(), 54u + 1144u * 286u);
    // Rows are bottom-up, stride 1144 (381 * 3 = 1143 padded): picture (20, 30)
    // is marked, (0, 0) is not. Check against the blend of the capture's pixel.
    const size_t stride = 1144;
    auto pixel = [&](int x, int y, int channel) {
        // Row 285 - y because BMP rows run bottom-up; within a row each pixel is blue, green, red,
        // so channel 0 is blue and channel 2 is red.
        return bmpBytes[54 + static_cast<size_t>(285 - y) * stride + 3 * x + channel];
    };
    // Picture (x, y) lies at window (10 + x, 186 + y), the same offset the click points show.
    const Bgr marked = c.WindowPixel(10 + 20, 600 - 414 + 30);
    const Bgr clear = c.WindowPixel(10 + 0, 600 - 414 + 0);
    // A marked pixel's blue is 105/255 of the capture's, rounded. An unmarked pixel's red is 150 *
    // 255 plus 105 times its own red, all over 255: red 100 gives (38250 + 10500 + 127) / 255 =
    // 191.
    EXPECT_EQ(pixel(20, 30, 0), (105 * marked.b + 127) / 255);
    EXPECT_EQ(pixel(0, 0, 2), (150 * 255 + 105 * clear.r + 127) / 255);
    // No .part file of the mark plane may be left behind once the run ends.
    EXPECT_FALSE(Exists(Path("m.pgm.part")));
}

TEST_F(VellaroDiff, TheSelfCheckPassesAndSaysSo)
{
    // --self-check needs no input file; it exits 0 with one line that names the version.
    const RunResult r = Run("--self-check");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, std::string("vellaro-diff ") + vd_version() + ": self-check passed\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(VellaroDiff, BadInputsFailCleanly)
{
    // A 783 x 414 window is reported as a bad argument, not as an unreadable file.
    CaptureBuilder small(783, 414);
    std::vector<uint8_t> truncated = ExampleCapture().Bmp24();
    truncated.resize(truncated.size() - 100);
    std::vector<uint8_t> eightBit = ExampleCapture().Bmp24();
    // Byte 28 of a BMP header is the low byte of the bits-per-pixel field, so 2 sets a depth the
    // reader refuses.
    eightBit[28] = 2;
    std::vector<uint8_t> rle = ExampleCapture().Bmp24();
    // Byte 30 is the low byte of the compression field, and 1 there asks for run-length coding.
    rle[30] = 1;
    std::vector<uint8_t> huge = ExampleCapture().Bmp24();
    // Bytes 18 to 21 are the little-endian width, here 0x7fffffff.
    huge[18] = huge[19] = huge[20] = 0xff;
    huge[21] = 0x7f;
    std::vector<uint8_t> badOffset = ExampleCapture().Bmp24();
    // Setting bytes 10 to 12 of the pixel-data offset to 0xff points far past the end of the file,
    // which is reported as truncated.
    badOffset[10] = badOffset[11] = badOffset[12] = 0xff;
    const std::vector<uint8_t> notBmp = {'h', 'e', 'l', 'l', 'o'};

    struct BadCase {
        const char* name;
        std::vector<uint8_t> data;
        const char* says;
        const char* kind;
    };
    // says is a piece of text the one-line error must contain; kind is the trouble kind the JSON
    // form must report.
    const BadCase cases[] = {
        {"small.bmp", small.Bmp24(), "too small", "bad-argument"},
        {"truncated.bmp", truncated, "truncated", "unreadable"},
        {"depth.bmp", eightBit, "bit depth", "unreadable"},
        {"rle.bmp", rle, "compression", "unreadable"},
        {"huge.bmp", huge, "too large", "too-large"},
        {"offset.bmp", badOffset, "truncated", "unreadable"},
        {"text.bmp", notBmp, "not a PNG, JPEG, WebP, TIFF or BMP", "unreadable"},
        {"empty.bmp", {}, "not a PNG, JPEG, WebP, TIFF or BMP", "unreadable"},
    };
    for (const BadCase& bc : cases) {
        const std::string path = Save(bc.name, bc.data);
        // Outputs are asked for so that the test can check none of them is written when the input
        // fails.
        const RunResult r = Run(path + " --marks " + Path("m.pgm") + " --overlay " + Path("o.bmp"));
        EXPECT_EQ(r.status, 2) << bc.name;
        EXPECT_EQ(r.out, "") << bc.name;
        EXPECT_NE(r.err.find(path), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(bc.says), std::string::npos) << r.err;
        // The error is exactly one line and names the input file.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_FALSE(Exists(Path("m.pgm"))) << bc.name;
        EXPECT_FALSE(Exists(Path("o.bmp"))) << bc.name;
        // The JSON form reports the same trouble with its kind, for the left side and this path.
        ExpectTroubleJson(path + " --json", bc.kind, "left", path);
    }
    const RunResult missing = Run(Path("missing.bmp"));
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("missing.bmp"), std::string::npos);
    ExpectTroubleJson(Path("missing.bmp") + " --json", "file-not-exists", "left", Path("missing.bmp"));
    // An empty command line and an unknown flag are trouble too.
    EXPECT_EQ(Run("").status, 2);
    EXPECT_EQ(Run(Save("c.bmp", ExampleCapture().Bmp24()) + " --bogus").status, 2);
}

TEST_F(VellaroDiff, UnwritableOutputLeavesNothingBehind)
{
    const std::string capture = Save("capture.bmp", ExampleCapture().Bmp24());
    // The overlay cannot be written, so the mark plane from the same run must not be left behind
    // either, nor its .part file.
    const RunResult r =
        Run(capture + " --marks " + Path("m.pgm") + " --overlay " + Path("no/such/dir/o.bmp"));
    EXPECT_EQ(r.status, 2);
    EXPECT_FALSE(Exists(Path("m.pgm")));
    EXPECT_FALSE(Exists(Path("m.pgm.part")));
}

// A part of a capture's window, as a picture of its own.
Picture WindowPart(const CaptureBuilder& c, int32_t x0, int32_t y0, int32_t width, int32_t height)
{
    // Copies a region of the capture's window, given in Bgr pixels, into an RGBA picture with
    // every pixel opaque.
    Picture p = NewPicture(width, height);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const Bgr px = c.WindowPixel(x0 + x, y0 + y);
            uint8_t* d = p.Pixel(x, y);
            d[0] = px.r;
            d[1] = px.g;
            d[2] = px.b;
            d[3] = 255;
        }
    }
    return p;
}

// One of the two pictures of a capture, as a picture of its own.
Picture CutPicture(const CaptureBuilder& c, bool right)
{
    // The capture is taken as the whole window at (0, 0), so the picture origins are in the
    // capture's own coordinates.
    const PixelRect window{0, 0, c.width(), c.height()};
    const PixelPoint origin =
        right ? RightPictureOrigin(window, kGameLayout) : LeftPictureOrigin(window, kGameLayout);
    return WindowPart(c, origin.x, origin.y, kGameLayout.width, kGameLayout.height);
}

Picture Plain(int32_t width, int32_t height, uint8_t value)
{
    Picture p = NewPicture(width, height);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            Paint(&p, x, y, value);
        }
    }
    return p;
}

// A PNG of the picture in another of the file's forms, through libpng itself
// (8 bits a channel; `alpha` for every pixel of an RGBA file).
std::vector<uint8_t> PngOfKind(const Picture& p, int colorType, bool interlaced, uint8_t alpha)
{
    // Only the alpha bytes are overwritten; the colours stay as they are in the picture.
    pngkinds::Rgba rgba = pngkinds::FromPicture(p);
    for (size_t i = 3; i < rgba.pixels.size(); i += 4) {
        rgba.pixels[i] = alpha;
    }
    // Always 8 bits with no tRNS chunk. A grey type keeps only the green channel, so callers pass
    // grey content when they want the same picture back.
    return pngkinds::Encode(rgba, pngkinds::Kind{"", colorType, 8, interlaced, false});
}

bool SamePixels(const Picture& a, const Picture& b)
{
    // Compares the RGBA bytes only, not the sizes; callers check width and height separately.
    return pngkinds::FromPicture(a).pixels == pngkinds::FromPicture(b).pixels;
}

TEST(PngReading, EveryKindOfFileGivesThePicturesColors)
{
    // Grey content, so that the grey file holds the same picture.
    Picture grey = Plain(37, 23, 0);
    for (int32_t y = 0; y < grey.height; ++y) {
        for (int32_t x = 0; x < grey.width; ++x) {
            // The value can exceed 255 (318 at the far corner); the cast wraps it modulo 256, to
            // 62 there, and the pixel is still grey.
            Paint(&grey, x, y, static_cast<uint8_t>(x * 7 + y * 3));
        }
    }
    struct Kind {
        const char* name;
        int colorType;
        bool interlaced;
    };
    for (const Kind& k :
         {Kind{"rgb", PNG_COLOR_TYPE_RGB, false}, Kind{"rgb interlaced", PNG_COLOR_TYPE_RGB, true},
          Kind{"rgba opaque", PNG_COLOR_TYPE_RGB_ALPHA, false}, Kind{"grey", PNG_COLOR_TYPE_GRAY, false},
          Kind{"grey interlaced", PNG_COLOR_TYPE_GRAY, true}}) {
        Picture read;
        Problem problem;
        // With alpha 255, an RGBA file must decode to exactly the opaque picture.
        const std::vector<uint8_t> file = PngOfKind(grey, k.colorType, k.interlaced, 255);
        ASSERT_TRUE(DecodePng(file.data(), file.size(), &read, &problem)) << k.name << problem.text;
        EXPECT_EQ(read.width, grey.width) << k.name;
        EXPECT_EQ(read.height, grey.height) << k.name;
        EXPECT_TRUE(SamePixels(read, grey)) << k.name;
    }
    // Transparent pixels keep their colours and their alpha.
    Picture clear;
    Problem problem;
    // Alpha is 0 everywhere, and the reader must keep the colour of fully transparent pixels.
    const std::vector<uint8_t> file = PngOfKind(grey, PNG_COLOR_TYPE_RGB_ALPHA, false, 0);
    ASSERT_TRUE(DecodePng(file.data(), file.size(), &clear, &problem)) << problem.text;
    EXPECT_EQ(clear.Pixel(5, 4)[0], grey.Pixel(5, 4)[0]);
    EXPECT_EQ(clear.Pixel(5, 4)[3], 0);
}

// The same regions as the capture's, with click points in picture coordinates:
// the capture's points less the left picture's place in the 800 x 600 window.
const char kExamplePairText[] =
    "20 30 29 37 63 24 33\n"
    "200 100 205 105 25 202 102\n";

TEST_F(VellaroDiff, TwoPicturesGiveTheCapturesRegionsFromEveryFileKind)
{
    const CaptureBuilder c = ExampleCapture();
    const Picture left = CutPicture(c, false);
    const Picture right = CutPicture(c, true);
    // The one-capture result is checked first, so the pair results below are compared with a
    // known-good capture run.
    const std::string capture = Run(Save("capture.bmp", c.Bmp24())).out;
    ASSERT_EQ(capture, kExampleText);
    struct Kinds {
        const char* left;
        const char* right;
    };
    // A PNG pair, a BMP pair and a mixed pair must all give the same text.
    for (const Kinds& k : {Kinds{"l.png", "r.png"}, Kinds{"l.bmp", "r.bmp"}, Kinds{"l.png", "r.bmp"}}) {
        // With two pictures the click points are in picture coordinates, not window ones.
        const RunResult r = Run("--rule assistant " + Save(k.left, left) + " " + Save(k.right, right));
        EXPECT_EQ(r.status, 1) << k.left << " " << r.err;
        EXPECT_EQ(r.out, kExamplePairText) << k.left << " " << k.right;
        EXPECT_EQ(r.err, "");
    }
    // The capture itself as PNG: the one-capture form reads it the same, and
    // with every pixel half transparent it reads it laid on black, as the
    // game's rule lays alpha.
    const Picture window = WindowPart(c, 0, 0, 800, 600);
    const RunResult png = Run(Save("capture.png", window));
    EXPECT_EQ(png.status, 1) << png.err;
    EXPECT_EQ(png.out, kExampleText);
    Picture translucent = window, onBlack = window;
    for (int32_t y = 0; y < 600; ++y) {
        for (int32_t x = 0; x < 800; ++x) {
            translucent.Pixel(x, y)[3] = 128;
            for (int ch = 0; ch < 3; ++ch) {
                // onBlack holds each colour times 128/255, rounded: 200 becomes (25600 + 127) /
                // 255 = 100.
                onBlack.Pixel(x, y)[ch] = static_cast<uint8_t>((window.Pixel(x, y)[ch] * 128 + 127) / 255);
            }
        }
    }
    // Only the region text is compared, so the two files must yield the same regions, not the same
    // pixels.
    EXPECT_EQ(Run(Save("translucent.png", translucent)).out, Run(Save("on-black.png", onBlack)).out);
}

TEST_F(VellaroDiff, ExitStatusSaysWhetherRegionsWereFound)
{
    // A 10 x 10 block brighter on the left gives one region, 30 10 39 19, with area 9 * 9 = 81 and
    // click point 34 14.
    const Picture same = Plain(64, 48, 120);
    Picture brighter = same;
    for (int32_t y = 10; y < 20; ++y) {
        for (int32_t x = 30; x < 40; ++x) {
            Paint(&brighter, x, y, 200);
        }
    }
    const RunResult none =
        Run("--rule assistant " + Save("a.png", same) + " " + Save("b.png", same) + " --json");
    EXPECT_EQ(none.status, 0) << none.err;
    // Instead of a capture, the pair JSON names a left input; with nothing found it still writes
    // an empty regions array.
    EXPECT_NE(none.out.find("\"rule\":\"assistant\",\"left\":{\"path\":"), std::string::npos) << none.out;
    EXPECT_NE(none.out.find("\"different\":false,\"regions\":[]}\n"), std::string::npos) << none.out;
    // Only the left picture being brighter counts: the other way round is no difference.
    const RunResult found = Run("--rule assistant " + Save("c.png", brighter) + " " + Save("d.png", same));
    EXPECT_EQ(found.status, 1) << found.err;
    EXPECT_EQ(found.out, "30 10 39 19 81 34 14\n");
    // Swapping the pictures makes the right one brighter, which is no difference, so the status is
    // 0.
    EXPECT_EQ(Run("--rule assistant " + Path("d.png") + " " + Path("c.png")).status, 0);
    // Wider than the vote's column buffer: the other vote path, to the last column.
    Picture wide = Plain(5000, 12, 90);
    for (int32_t y = 3; y < 9; ++y) {
        for (int32_t x = 4990; x < 4996; ++x) {
            Paint(&wide, x, y, 250);
        }
    }
    const RunResult wideRun =
        Run("--rule assistant " + Save("w1.png", wide) + " " + Save("w2.png", Plain(5000, 12, 90)));
    EXPECT_EQ(wideRun.status, 1) << wideRun.err;
    EXPECT_EQ(wideRun.out, "4990 3 4995 8 25 4992 5\n");
    // Pictures smaller than the vote's 3 x 3 neighbourhood: nothing to find, nothing read outside.
    for (const auto& size : {std::pair<int, int>{1, 1}, {2, 5}, {3, 3}, {5, 2}}) {
        const RunResult tiny = Run("--rule assistant " + Save("t1.png", Plain(size.first, size.second, 255)) +
                                   " " + Save("t2.png", Plain(size.first, size.second, 0)));
        EXPECT_EQ(tiny.status, 0) << size.first << " x " << size.second << " " << tiny.err;
    }
}

TEST_F(VellaroDiff, TroubleWithAPairWritesNothing)
{
    const Picture left = Plain(40, 30, 200);
    std::vector<uint8_t> png;
    ASSERT_TRUE(EncodePng(left, &png));
    std::vector<uint8_t> truncated(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2));
    std::vector<uint8_t> overLimit;
    // EncodePng must succeed on a picture wider than kMaxPictureSide, so the failure below comes
    // from reading the file.
    ASSERT_TRUE(EncodePng(Plain(kMaxPictureSide + 1, 1, 0), &overLimit));
    // A BMP header of 10000 x 10000 pixels over no pixel data at all: a file
    // that cannot hold its picture.
    std::vector<uint8_t> hugeBmp = EncodeBmp(Plain(1, 1, 0));
    hugeBmp.resize(54);
    // Bytes 0x10 and 0x27 make 0x2710 = 10000, little-endian, for both width and height, in a
    // 54-byte file with no pixel data.
    hugeBmp[18] = hugeBmp[22] = 0x10;
    hugeBmp[19] = hugeBmp[23] = 0x27;
    std::vector<uint8_t> zeroWide = EncodeBmp(Plain(1, 1, 0));
    // Only the width's lowest byte is cleared; for a 1-wide picture that makes the width 0.
    zeroWide[18] = 0;  // biWidth 0
    struct Case {
        const char* name;
        std::vector<uint8_t> right;
        const char* says;
        const char* kind;
    };
    // A right picture one column wider than the left is a layout difference, not an unreadable
    // file.
    const Case cases[] = {
        {"other-size.bmp", EncodeBmp(Plain(41, 30, 0)), "differs", "layout-diff"},
        {"truncated.png", truncated, "unreadable PNG", "unreadable"},
        {"zero.bmp", zeroWide, "absurd", "unreadable"},
        {"wide.png", overLimit, "too large", "too-large"},
        {"huge.bmp", hugeBmp, "truncated pixel data", "unreadable"},
        {"text.png", {'n', 'o', 'p', 'e'}, "not a PNG, JPEG, WebP, TIFF or BMP", "unreadable"},
    };
    const std::string leftPath = Save("left.png", left);
    for (const Case& c : cases) {
        const std::string path = Save(c.name, c.right);
        // Three output files are requested so that the test can check none appears when the right
        // side fails.
        const RunResult r = Run("--rule assistant " + leftPath + " " + path + " --annotate " + Path("a.png") +
                                " --marks " + Path("m.png") + " --overlay " + Path("o.bmp"));
        EXPECT_EQ(r.status, 2) << c.name;
        EXPECT_EQ(r.out, "") << c.name;
        EXPECT_NE(r.err.find(path), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.name << ": " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        for (const char* out : {"a.png", "m.png", "o.bmp"}) {
            EXPECT_FALSE(Exists(Path(out))) << c.name << " left " << out;
        }
        // The trouble is attributed to the right side and its path.
        ExpectTroubleJson("--rule assistant " + leftPath + " " + path + " --json", c.kind, "right", path);
    }
    // Both sides are checked: a bad left picture is named too.
    const RunResult badLeft = Run("--rule assistant " + Save("t.png", truncated) + " " + leftPath);
    EXPECT_EQ(badLeft.status, 2);
    EXPECT_NE(badLeft.err.find(Path("t.png")), std::string::npos) << badLeft.err;
}

TEST_F(VellaroDiff, AnnotatedPictureBoxesEveryRegionAndLeavesTheRestAlone)
{
    const CaptureBuilder c = ExampleCapture();
    const Picture left = CutPicture(c, false);
    // The annotation is drawn on the left picture; the same run writes the mark plane as PNG and
    // the difference map as PGM.
    const RunResult r =
        Run("--rule assistant " + Save("l.png", left) + " " + Save("r.png", CutPicture(c, true)) +
            " --annotate " + Path("a.png") + " --marks " + Path("m.png") + " --diffmap " + Path("d.pgm"));
    ASSERT_EQ(r.status, 1) << r.err;
    const std::string file = Slurp(Path("a.png"));
    Picture annotated;
    Problem problem;
    ASSERT_TRUE(DecodePng(reinterpret_cast<const uint8_t*>(file.data()), file.size(), &annotated, &problem))
        << problem.text;
    ASSERT_EQ(annotated.width, left.width);
    ASSERT_EQ(annotated.height, left.height);
    auto isMark = [&](int32_t x, int32_t y) {
        // A marked pixel has the three colour bytes of kAnnotationColor; alpha is not compared.
        return std::equal(annotated.Pixel(x, y), annotated.Pixel(x, y) + 3, kAnnotationColor);
    };
    auto unchanged = [&](int32_t x, int32_t y) {
        // Unchanged means all four bytes, alpha included, equal the left picture's.
        return std::equal(annotated.Pixel(x, y), annotated.Pixel(x, y) + 4, left.Pixel(x, y));
    };
    // Region 20..29 x 30..37: a box one pixel outside it on every side, the
    // region's own corner as it was, the click point crossed.
    for (const auto& p : {std::pair<int, int>{19, 29}, {30, 29}, {19, 38}, {30, 38}, {19, 33}, {25, 29}}) {
        // The box's four corners are at columns 19 and 30 and rows 29 and 38; (19, 33) lies on its
        // left side and (25, 29) on its top.
        EXPECT_TRUE(isMark(p.first, p.second)) << p.first << "," << p.second;
    }
    EXPECT_TRUE(unchanged(20, 30));
    // (24, 33) is the region's click point in picture coordinates, as kExamplePairText gives it.
    EXPECT_TRUE(isMark(24, 33));
    // Far from every region the picture is untouched.
    EXPECT_TRUE(unchanged(100, 250));
    EXPECT_TRUE(unchanged(380, 285));
    // The mark image as PNG holds the same as the PGM form.
    const std::string pngMarks = Slurp(Path("m.png"));
    Picture marks;
    ASSERT_TRUE(
        DecodePng(reinterpret_cast<const uint8_t*>(pngMarks.data()), pngMarks.size(), &marks, &problem));
    // In the PNG form the first channel carries the mark value: 0 is marked and 255 is not, as in
    // the PGM.
    EXPECT_EQ(marks.Pixel(20, 30)[0], 0);
    EXPECT_EQ(marks.Pixel(19, 30)[0], 255);
    // Only the 15-byte header is checked, and it gives the same 381 x 286 size as the capture run.
    EXPECT_EQ(Slurp(Path("d.pgm")).substr(0, 15), "P5\n381 286\n255\n");
}

TEST_F(VellaroDiff, HelpSaysTheExitStatusAndWhatTheBuildReads)
{
    // --help exits 0 and states the two-picture usage, the meaning of each exit status and the
    // file formats the build reads.
    const RunResult r = Run("--help");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("LEFT RIGHT"), std::string::npos);
    EXPECT_NE(r.out.find("0 no difference region, 1 regions found, 2 trouble"), std::string::npos);
    EXPECT_NE(r.out.find("PNG, JPEG, WebP, TIFF (its first page) or BMP"), std::string::npos);
}

}  // namespace
