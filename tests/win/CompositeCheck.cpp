/*
 * Rebuilds, from a capture of the game window, the image the overlay should show. The capture is
 * packed into a bottom-up DIB and run through the same luma-plane extraction and difference
 * marking the program uses. Each mark is then blended over the matching pixel of the left picture.
 * LargestChannelDifference scores a real overlay capture against that result, so a test can accept
 * small rounding gaps.
 */
#include "tests/win/CompositeCheck.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "analysis/DifferenceMarks.h"
#include "analysis/PictureExtraction.h"
#include "analysis/CompositeBlend.h"

namespace desktop {

namespace {
const PictureLayout& L = kGameLayout;
}  // namespace

ScreenImage ExpectedComposite(const RECT& game)
{
    const ScreenImage window = CaptureScreen(game);
    const int32_t w = window.width;
    const int32_t h = window.height;
    uint64_t size = 0;
    if (!PackedDibSize(w, h, &size)) {
        return ScreenImage{};
    }
    std::vector<uint8_t> dib(size, 0);
    WritePackedDibHeader(dib.data(), w, h);
    // The row stride is recovered from the total size, so this relies on PackedDibSize returning
    // the header plus h rows of equal, padded length.
    const size_t stride = (size - kDibHeaderSize) / h;
    for (int32_t y = 0; y < h; ++y) {
        // Screen row y goes to DIB row h-1-y because the packed DIB is bottom-up. Only w*3 bytes
        // are copied, so any row padding keeps the zero from the vector's construction.
        std::copy(window.bgr.begin() + static_cast<size_t>(y) * w * 3,
                  window.bgr.begin() + static_cast<size_t>(y + 1) * w * 3,
                  dib.begin() + kDibHeaderSize + static_cast<size_t>(h - 1 - y) * stride);
    }
    std::vector<uint8_t> left(PlaneSize(L));
    std::vector<uint8_t> right(PlaneSize(L));
    if (ExtractLumaPlanes(dib.data(), dib.size(), L, left.data(), right.data()) != ExtractStatus::kOk) {
        return ScreenImage{};
    }
    // The marks are written into `left` in place; the loop below reads them back from there, not
    // the picture's luma.
    MarkDifferences(left.data(), right.data(), L.width, L.height);

    ScreenImage expected;
    expected.width = L.width;
    expected.height = L.height;
    expected.bgr.resize(static_cast<size_t>(L.width) * L.height * 3);
    // The layout places the picture by its distance from the window's bottom. For example, with h
    // = 600, a height of 286 and a bottomOffset of 20, the picture's first row is window row 294.
    const int32_t top = h - L.bottomOffset - L.height;
    for (int32_t y = 0; y < L.height; ++y) {
        for (int32_t x = 0; x < L.width; ++x) {
            const uint8_t mark = left[PlaneIndex(L, x, y)];
            for (int c = 0; c < 3; ++c) {
                const uint8_t p = window.bgr[(static_cast<size_t>(top + y) * w + L.leftOffset + x) * 3 + c];
                expected.bgr[(static_cast<size_t>(y) * L.width + x) * 3 + c] = BlendMarkChannel(mark, p);
            }
        }
    }
    return expected;
}

int LargestChannelDifference(const ScreenImage& a, const ScreenImage& b)
{
    if (a.width != b.width || a.height != b.height || a.bgr.size() != b.bgr.size()) {
        // 256 is larger than any real channel difference, which is at most 255, so any tolerance
        // check fails when the sizes differ.
        return 256;
    }
    int worst = 0;
    for (size_t i = 0; i < a.bgr.size(); ++i) {
        worst = std::max(worst, std::abs(int(a.bgr[i]) - int(b.bgr[i])));
    }
    return worst;
}

}  // namespace desktop
