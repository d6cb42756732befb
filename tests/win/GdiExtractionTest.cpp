// A picture pair painted with GDI into a screen-compatible bitmap goes through
// the same packed-bitmap transfer as a capture and comes out as the expected
// luminance planes.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "analysis/Luma.h"
#include "capture/PixelBuffer.h"
#include "framework/GdiHandles.h"

namespace {

const PictureLayout& L = kGameLayout;

void Fill(HDC dc, int left, int top, int right, int bottom, COLORREF color)
{
    gdi::Brush brush(::CreateSolidBrush(color));
    RECT rc{left, top, right, bottom};
    ::FillRect(dc, &rc, brush);
}

class GdiExtraction : public ::testing::Test {
protected:
    // Paints an 800 x 600 "window": grey ground, pictures filled with their
    // own colours, and a few marks at picture points.
    gdi::Bitmap Paint(int width, int height)
    {
        gdi::DeviceContext screen(::CreateDCA("DISPLAY", nullptr, nullptr, nullptr));
        gdi::Bitmap bitmap(::CreateCompatibleBitmap(screen, width, height));
        gdi::MemoryDC dc(screen, bitmap);
        const int top = height - 414;
        Fill(dc, 0, 0, width, height, RGB(128, 128, 128));
        Fill(dc, 10, top, 391, top + 286, RGB(255, 0, 0));         // left picture: red
        Fill(dc, 403, top, 784, top + 286, RGB(0, 0, 255));        // right picture: blue
        Fill(dc, 10, top, 12, top + 2, RGB(255, 255, 255));        // left (0,0)-(1,1) white
        Fill(dc, 783, top + 285, 784, top + 286, RGB(0, 255, 0));  // right (380,285) green
        return bitmap;
    }
};

TEST_F(GdiExtraction, PlanesMatchThePaintedPictures)
{
    gdi::Bitmap bitmap = Paint(800, 600);
    PixelBuffer buffer;
    ASSERT_TRUE(buffer.Fill(bitmap));
    ASSERT_EQ(buffer.size(), 40u + 2400u * 600u);

    std::vector<uint8_t> left(PlaneSize(L), 1);
    std::vector<uint8_t> right(PlaneSize(L), 1);
    ASSERT_EQ(buffer.ExtractPlanes(L, left.data(), right.data()), ExtractStatus::kOk);

    std::vector<uint8_t> expectedLeft(PlaneSize(L), Luma(0, 0, 255));
    std::vector<uint8_t> expectedRight(PlaneSize(L), Luma(255, 0, 0));
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 2; ++x) {
            expectedLeft[PlaneIndex(L, x, y)] = 255;
        }
    }
    expectedRight[PlaneIndex(L, 380, 285)] = Luma(0, 255, 0);
    EXPECT_EQ(left[PlaneIndex(L, 0, 0)], 255);
    EXPECT_EQ(left[PlaneIndex(L, 5, 5)], 76);
    EXPECT_EQ(right[PlaneIndex(L, 380, 285)], 150);
    EXPECT_EQ(left, expectedLeft);
    EXPECT_EQ(right, expectedRight);
}

TEST_F(GdiExtraction, TooSmallBitmapIsRefusedUnread)
{
    gdi::Bitmap bitmap = Paint(783, 600);
    PixelBuffer buffer;
    ASSERT_TRUE(buffer.Fill(bitmap));
    std::vector<uint8_t> left(PlaneSize(L), 1);
    std::vector<uint8_t> right(PlaneSize(L), 1);
    EXPECT_EQ(buffer.ExtractPlanes(L, left.data(), right.data()), ExtractStatus::kTooSmall);
    EXPECT_EQ(left, std::vector<uint8_t>(PlaneSize(L), 1));
}

TEST_F(GdiExtraction, NoBitmapHoldsNothing)
{
    PixelBuffer buffer;
    EXPECT_FALSE(buffer.Fill(nullptr));
    std::vector<uint8_t> left(PlaneSize(L), 1);
    std::vector<uint8_t> right(PlaneSize(L), 1);
    EXPECT_EQ(buffer.ExtractPlanes(L, left.data(), right.data()), ExtractStatus::kBadHeader);
}

// Holders give back what they hold: the count of live handles returns to zero.
TEST_F(GdiExtraction, HoldersReleaseEverything)
{
    const long before = gdi::LiveHandleCount();
    for (int i = 0; i < 20; ++i) {
        gdi::Bitmap bitmap = Paint(800, 600);
        PixelBuffer buffer;
        buffer.Fill(bitmap);
    }
    EXPECT_EQ(gdi::LiveHandleCount(), before);
}

}  // namespace
