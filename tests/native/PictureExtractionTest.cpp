/*
 * Tests that two luma planes are pulled out of a packed, bottom-up, 24-bit DIB capture laid out as
 * `kGameLayout`. `CaptureBuilder` paints a window and `PackedDib` turns it into bytes, and
 * `Extract` hands them to `ExtractLumaPlanes`, which fills two planes that start at 7 throughout.
 * The tests cover uniform colours, the placement of both pictures at three window heights, and
 * refusals for short, cut, badly headed and oversized captures. The stride and size helpers get
 * their own numeric checks.
 */
#include <gtest/gtest.h>

#include <vector>

#include "analysis/Luma.h"
#include "analysis/PictureExtraction.h"
#include "tests/support/CaptureBuilder.h"

namespace {

const PictureLayout& L = kGameLayout;

// Both planes are filled with 7 beforehand, so a refused extraction can be shown to have written
// nothing.
struct Planes {
    std::vector<uint8_t> left = std::vector<uint8_t>(PlaneSize(kGameLayout), 7);
    std::vector<uint8_t> right = std::vector<uint8_t>(PlaneSize(kGameLayout), 7);
};

// The layout and both plane buffers are supplied here, so each test passes only the capture bytes.
ExtractStatus Extract(const std::vector<uint8_t>& dib, Planes& p)
{
    return ExtractLumaPlanes(dib.data(), dib.size(), L, p.left.data(), p.right.data());
}

TEST(PictureExtraction, UniformColorsGiveTheirLuma)
{
    CaptureBuilder c(800, 600);
    c.FillLeft(0, 0, 381, 286, {0, 0, 255});
    c.FillRight(0, 0, 381, 286, {255, 255, 255});
    Planes p;
    ASSERT_EQ(Extract(c.PackedDib(), p), ExtractStatus::kOk);
    // Colours are given as b, g, r, so {0, 0, 255} is pure red, whose luma is 76; white gives 255.
    for (size_t k = 0; k < p.left.size(); ++k) {
        ASSERT_EQ(p.left[k], 76);
        ASSERT_EQ(p.right[k], 255);
    }
}

// Picture rows are anchored to the window's bottom edge and the right picture
// starts at window column 403; plane rows are bottom-up.
TEST(PictureExtraction, GeometryOfBothPictures)
{
    for (int32_t height : {414, 600, 601}) {
        CaptureBuilder c(785, height);  // width 785: rows padded from 2355 to 2356 bytes
        const Bgr mark{0, 0, 255};
        // Window row height - 414 is picture row 0 and height - 129 is row 285, so each picture is
        // 286 rows tall and sits at the window's bottom. The left picture spans window columns
        // 10..390 and the right one spans 403..783, which is 381 columns each.
        c.SetWindowPixel(10, height - 414, mark);   // left picture (0, 0)
        c.SetWindowPixel(390, height - 129, mark);  // left picture (380, 285)
        c.SetWindowPixel(403, height - 414, mark);  // right picture (0, 0)
        c.SetWindowPixel(783, height - 129, mark);  // right picture (380, 285)
        c.SetWindowPixel(402, height - 300, mark);  // gap column: never read
        c.SetWindowPixel(9, height - 300, mark);    // left margin: never read
        c.SetWindowPixel(100, height - 128, mark);  // band below the pictures: never read
        if (height > 414) {
            c.SetWindowPixel(100, height - 415, mark);  // above the pictures: never read
        }
        Planes p;
        ASSERT_EQ(Extract(c.PackedDib(), p), ExtractStatus::kOk) << height;
        // Each pixel not marked is expected to read as Luma(40, 60, 80), the capture's background.
        const uint8_t bg = Luma(40, 60, 80);
        std::vector<uint8_t> expected(PlaneSize(L), bg);
        expected[PlaneIndex(L, 0, 0)] = 76;
        expected[PlaneIndex(L, 380, 285)] = 76;
        // Plane rows are bottom-up. Picture row 0 becomes the last plane row, at 285 * 381, and
        // row 285 becomes plane row 0, so (380, 285) lands at index 380.
        EXPECT_EQ(PlaneIndex(L, 0, 0), 285u * 381u);
        EXPECT_EQ(PlaneIndex(L, 380, 285), 380u);
        EXPECT_EQ(p.left, expected) << height;
        EXPECT_EQ(p.right, expected) << height;
    }
}

struct BadDibCase {
    const char* name;
    int32_t width;
    int32_t height;
    size_t cut;  // bytes removed from the end
    ExtractStatus expected;
};

TEST(PictureExtraction, RefusesWhatItCannotReadSafely)
{
    // The minimum window is 784 x 414, because the right picture's last column is 783 and its top
    // row is 414 rows up from the bottom.
    const BadDibCase cases[] = {
        {"one column short", 783, 414, 0, ExtractStatus::kTooSmall},
        {"one row short", 784, 413, 0, ExtractStatus::kTooSmall},
        {"exact minimum", 784, 414, 0, ExtractStatus::kOk},
        {"last byte missing", 800, 600, 1, ExtractStatus::kTruncated},
        {"tiny", 1, 1, 0, ExtractStatus::kTooSmall},
    };
    for (const BadDibCase& bc : cases) {
        CaptureBuilder c(bc.width, bc.height);
        std::vector<uint8_t> dib = c.PackedDib();
        dib.resize(dib.size() - bc.cut);
        Planes p;
        EXPECT_EQ(Extract(dib, p), bc.expected) << bc.name;
        // A refused capture must leave the planes at their fill value of 7.
        if (bc.expected != ExtractStatus::kOk) {
            EXPECT_EQ(p.left, std::vector<uint8_t>(PlaneSize(L), 7)) << bc.name << ": planes touched";
        }
    }
}

TEST(PictureExtraction, RefusesBadHeadersAndAbsurdSizes)
{
    // Offsets 14 and 16 of the 40-byte BMP info header hold the bit count and the compression, and
    // only their low bytes are set here. Only 24 bits, no compression and a positive, bottom-up
    // height are accepted.
    std::vector<uint8_t> dib(kDibHeaderSize + 16, 0);
    auto withHeader = [&](int32_t w, int32_t h, uint16_t bits, uint32_t compression) {
        WritePackedDibHeader(dib.data(), w, h);
        dib[14] = static_cast<uint8_t>(bits);
        dib[16] = static_cast<uint8_t>(compression);
        Planes p;
        return Extract(dib, p);
    };
    EXPECT_EQ(withHeader(800, 600, 32, 0), ExtractStatus::kBadHeader);
    EXPECT_EQ(withHeader(800, 600, 24, 1), ExtractStatus::kBadHeader);
    EXPECT_EQ(withHeader(800, -600, 24, 0), ExtractStatus::kBadHeader);  // top-down
    EXPECT_EQ(withHeader(0, 600, 24, 0), ExtractStatus::kBadHeader);
    EXPECT_EQ(withHeader(0x7fffffff, 600, 24, 0), ExtractStatus::kTooLarge);
    EXPECT_EQ(withHeader(800, 0x7fffffff, 24, 0), ExtractStatus::kTooLarge);
    EXPECT_EQ(withHeader(65536, 65536, 24, 0), ExtractStatus::kTooLarge);
    Planes p;
    // 39 bytes is one short of the 40-byte header, and a null buffer of size 0 gets the same
    // status.
    EXPECT_EQ(ExtractLumaPlanes(dib.data(), 39, L, p.left.data(), p.right.data()), ExtractStatus::kBadHeader);
    EXPECT_EQ(ExtractLumaPlanes(nullptr, 0, L, p.left.data(), p.right.data()), ExtractStatus::kBadHeader);
}

TEST(PictureExtraction, StrideAndBlockSize)
{
    // A row's bits are rounded up to whole 32-bit words. For example, 381 * 8 bits is 381 bytes,
    // padded to 384, and 785 * 24 bits is 2355 bytes, padded to 2356. A zero width or bit count
    // gives 0, and so does an unsupported 33 bits.
    EXPECT_EQ(DibStride(381, 8), 384u);
    EXPECT_EQ(DibStride(785, 24), 2356u);
    EXPECT_EQ(DibStride(800, 24), 2400u);
    EXPECT_EQ(DibStride(800, 32), 3200u);
    EXPECT_EQ(DibStride(0, 24), 0u);
    EXPECT_EQ(DibStride(800, 0), 0u);
    EXPECT_EQ(DibStride(800, 33), 0u);
    uint64_t size = 0;
    // The size is the 40-byte header plus stride times height, and it is refused for a negative or
    // zero dimension or a width of 2^40.
    ASSERT_TRUE(PackedDibSize(800, 600, &size));
    EXPECT_EQ(size, 40u + 2400u * 600u);
    EXPECT_FALSE(PackedDibSize(-1, 600, &size));
    EXPECT_FALSE(PackedDibSize(800, 0, &size));
    EXPECT_FALSE(PackedDibSize(int64_t{1} << 40, 1, &size));
}

}  // namespace
