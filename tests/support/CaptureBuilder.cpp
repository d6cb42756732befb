#include "tests/support/CaptureBuilder.h"

#include <cstring>

#include "analysis/ByteOrder.h"
#include "analysis/PictureExtraction.h"

CaptureBuilder::CaptureBuilder(int32_t width, int32_t height)
    : m_width(width), m_height(height), m_pixels(static_cast<size_t>(width) * height, Bgr{40, 60, 80})
{
}

void CaptureBuilder::SetWindowPixel(int32_t x, int32_t y, Bgr color)
{
    m_pixels[static_cast<size_t>(y) * m_width + x] = color;
}

Bgr CaptureBuilder::WindowPixel(int32_t x, int32_t y) const
{
    return m_pixels[static_cast<size_t>(y) * m_width + x];
}

void CaptureBuilder::PaintScene(uint32_t seed)
{
    const PictureLayout& l = kGameLayout;
    const int32_t top = m_height - l.bottomOffset - l.height;
    for (int32_t y = 0; y < l.height; ++y) {
        for (int32_t x = 0; x < l.width; ++x) {
            uint32_t h =
                seed ^ (static_cast<uint32_t>(x) * 73856093u) ^ (static_cast<uint32_t>(y) * 19349663u);
            h ^= h >> 13;
            h *= 0x5bd1e995u;
            h ^= h >> 15;
            const Bgr c{static_cast<uint8_t>(h), static_cast<uint8_t>(h >> 8), static_cast<uint8_t>(h >> 16)};
            SetWindowPixel(l.leftOffset + x, top + y, c);
            SetWindowPixel(RightPictureColumn(l) + x, top + y, c);
        }
    }
}

void CaptureBuilder::Fill(int32_t windowX, int32_t windowY, int32_t w, int32_t h, Bgr color)
{
    for (int32_t y = windowY; y < windowY + h; ++y) {
        for (int32_t x = windowX; x < windowX + w; ++x) {
            SetWindowPixel(x, y, color);
        }
    }
}

void CaptureBuilder::FillLeft(int32_t x, int32_t y, int32_t w, int32_t h, Bgr color)
{
    const PictureLayout& l = kGameLayout;
    Fill(l.leftOffset + x, m_height - l.bottomOffset - l.height + y, w, h, color);
}

void CaptureBuilder::FillRight(int32_t x, int32_t y, int32_t w, int32_t h, Bgr color)
{
    const PictureLayout& l = kGameLayout;
    Fill(RightPictureColumn(l) + x, m_height - l.bottomOffset - l.height + y, w, h, color);
}

std::vector<uint8_t> CaptureBuilder::PackedDib() const
{
    std::vector<uint8_t> bmp = Bmp(24, false);
    return std::vector<uint8_t>(bmp.begin() + 14, bmp.end());
}

std::vector<uint8_t> CaptureBuilder::Bmp24() const
{
    return Bmp(24, false);
}

std::vector<uint8_t> CaptureBuilder::Bmp24TopDown() const
{
    return Bmp(24, true);
}

std::vector<uint8_t> CaptureBuilder::Bmp32() const
{
    return Bmp(32, false);
}

std::vector<uint8_t> CaptureBuilder::Bmp(int bits, bool topDown) const
{
    const size_t stride = static_cast<size_t>(DibStride(m_width, bits));
    std::vector<uint8_t> out(54 + stride * m_height, 0);
    out[0] = 'B';
    out[1] = 'M';
    WriteU32LE(&out[2], static_cast<uint32_t>(out.size()));
    WriteU32LE(&out[10], 54);
    WriteU32LE(&out[14], 40);
    WriteU32LE(&out[18], static_cast<uint32_t>(m_width));
    WriteU32LE(&out[22], static_cast<uint32_t>(topDown ? -m_height : m_height));
    out[26] = 1;
    out[28] = static_cast<uint8_t>(bits);
    for (int32_t row = 0; row < m_height; ++row) {
        // Stored row `row`: from the bottom when bottom-up, from the top when top-down.
        const int32_t y = topDown ? row : m_height - 1 - row;
        uint8_t* dst = &out[54 + stride * row];
        for (int32_t x = 0; x < m_width; ++x) {
            const Bgr c = WindowPixel(x, y);
            uint8_t* p = dst + x * (bits / 8);
            p[0] = c.b;
            p[1] = c.g;
            p[2] = c.r;
            if (bits == 32) {
                p[3] = 0xEE;
            }
        }
    }
    return out;
}
