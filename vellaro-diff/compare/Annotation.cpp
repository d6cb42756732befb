/*
 * Draws each region's frame, click cross and rank label straight into the picture's pixels. Every
 * shape goes through Fill, which clips to the picture's columns and to the rows the picture holds,
 * so a box near the border or outside a band is cut rather than drawn past it. The line thickness
 * is chosen once per call from the whole picture's size and scales frames, crosses and the digit
 * font alike.
 */
#include "vellaro-diff/compare/Annotation.h"

#include <algorithm>
#include <string>

namespace {

// Digits 0 to 9 in a 5 x 7 cell, one byte per row, bit 4 the left column.
const uint8_t kDigitFont[10][7] = {
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},
};
constexpr int32_t kGlyphWidth = 5;
constexpr int32_t kGlyphHeight = 7;
constexpr uint8_t kLabelBackground[3] = {255, 255, 255};

// Paints the inclusive rectangle opaque. Rows use the whole picture's numbering and are clamped to
// p->top through p->top + height - 1, so a band receives only what falls on its rows; a range left
// empty by clamping draws nothing.
void Fill(Picture* p, int32_t left, int32_t top, int32_t right, int32_t bottom, const uint8_t color[3])
{
    left = std::max(left, 0);
    top = std::max(top, p->top);
    right = std::min(right, p->width - 1);
    bottom = std::min(bottom, p->top + p->height - 1);
    for (int32_t y = top; y <= bottom; ++y) {
        for (int32_t x = left; x <= right; ++x) {
            uint8_t* px = p->Pixel(x, y);
            px[0] = color[0];
            px[1] = color[1];
            px[2] = color[2];
            px[3] = 255;
        }
    }
}

// A frame `line` pixels thick just outside the inclusive box.
void Frame(Picture* p, const AnnotatedBox& r, int32_t line)
{
    const int32_t l = r.left - line;
    const int32_t t = r.top - line;
    const int32_t rt = r.right + line;
    const int32_t b = r.bottom + line;
    Fill(p, l, t, rt, r.top - 1, kAnnotationColor);
    Fill(p, l, r.bottom + 1, rt, b, kAnnotationColor);
    Fill(p, l, t, r.left - 1, b, kAnnotationColor);
    Fill(p, r.right + 1, t, rt, b, kAnnotationColor);
}

void Cross(Picture* p, int32_t cx, int32_t cy, int32_t line)
{
    const int32_t arm = 3 * line;
    const int32_t half = line / 2;
    Fill(p, cx - arm, cy - half, cx + arm, cy - half + line - 1, kAnnotationColor);
    Fill(p, cx - half, cy - arm, cx - half + line - 1, cy + arm, kAnnotationColor);
}

// The rank on a light label to the right of the box's top corner, or to its
// left when the picture ends there.
void Rank(Picture* p, const AnnotatedBox& r, int rank, int32_t line)
{
    const std::string text = std::to_string(rank);
    const int32_t scale = line;
    const int32_t labelWidth = (static_cast<int32_t>(text.size()) * (kGlyphWidth + 1) + 1) * scale;
    const int32_t labelHeight = (kGlyphHeight + 2) * scale;
    int32_t x = r.right + 2 * line;
    // If the left-side position also runs past column 0, Fill clips it.
    if (x + labelWidth > p->width) {
        x = r.left - 2 * line - labelWidth;
    }
    // The label's top lines up with the frame's outer edge.
    const int32_t y = r.top - line;
    Fill(p, x, y, x + labelWidth - 1, y + labelHeight - 1, kLabelBackground);
    for (size_t i = 0; i < text.size(); ++i) {
        // The text of a positive rank holds only digits, so each character indexes the font
        // directly.
        const uint8_t* glyph = kDigitFont[text[i] - '0'];
        const int32_t gx = x + (1 + static_cast<int32_t>(i) * (kGlyphWidth + 1)) * scale;
        for (int32_t row = 0; row < kGlyphHeight; ++row) {
            for (int32_t col = 0; col < kGlyphWidth; ++col) {
                // Bit 4 is the leftmost column, so the mask moves one bit right per column; each
                // set bit fills a scale x scale square, offset one cell in from the label's
                // corner.
                if (glyph[row] & (0x10 >> col)) {
                    const int32_t px = gx + col * scale;
                    const int32_t py = y + (1 + row) * scale;
                    Fill(p, px, py, px + scale - 1, py + scale - 1, kAnnotationColor);
                }
            }
        }
    }
}

}  // namespace

int32_t AnnotationLineWidth(int32_t width, int32_t height)
{
    // An 800 x 600 picture gives 600 / 540 = 1.
    return std::max<int32_t>(1, std::min(width, height) / 540);
}

void AnnotateBoxes(const std::vector<AnnotatedBox>& boxes, Picture* picture, int32_t height)
{
    // For a band, the whole picture's height is used, so every band draws the same thickness.
    const int32_t line = AnnotationLineWidth(picture->width, height > 0 ? height : picture->height);
    // Largest last, so that its box and rank lie on top where regions are close.
    for (size_t i = boxes.size(); i-- > 0;) {
        const AnnotatedBox& b = boxes[i];
        Frame(picture, b, line);
        Cross(picture, b.clickX, b.clickY, line);
        // The rank is the place in the list, so the caller's order is the numbering shown.
        Rank(picture, b, static_cast<int>(i + 1), line);
    }
}
