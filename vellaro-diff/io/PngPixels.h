// A PNG row's pixels, unfiltered, in the file's own form, to 8-bit red,
// green, blue and alpha.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "vellaro-diff/io/PngChunkReader.h"

// The samples of one unfiltered row as they are stored: any depth, packed
// from the high bits of each byte at depths below 8.
class PngRowSamples {
public:
    PngRowSamples(const uint8_t* row, int depth)
        : m_row(row), m_depth(depth), m_max((1u << std::min(depth, 8)) - 1)
    {
    }
    // Sample i of the row, raw (0 .. 2^depth - 1).
    unsigned Raw(uint32_t i) const
    {
        if (m_depth == 8) {
            return m_row[i];
        }
        if (m_depth == 16) {
            return (unsigned{m_row[2 * i]} << 8) | m_row[2 * i + 1];
        }
        const size_t bit = static_cast<size_t>(i) * static_cast<size_t>(m_depth);
        return (m_row[bit / 8] >> (8 - m_depth - bit % 8)) & m_max;
    }
    // A raw sample at 8 bits: the high byte of 16, lower depths scaled up.
    uint8_t Eight(unsigned raw) const
    {
        return static_cast<uint8_t>(m_depth == 16 ? raw >> 8 : raw * 255 / m_max);
    }
    uint8_t EightAt(uint32_t i) const { return Eight(Raw(i)); }

private:
    const uint8_t* m_row;
    int m_depth;
    unsigned m_max;
};

// Pixel x of a row in the file's own form, as 8-bit red, green, blue, alpha.
inline void PixelToRgba(const PngHeader& h, const PngRowSamples& samples, uint32_t x, uint8_t* rgba)
{
    const uint32_t first = x * static_cast<uint32_t>(h.Channels());
    rgba[3] = 255;
    switch (h.colorType) {
    case kGray: {
        const unsigned g = samples.Raw(first);
        rgba[0] = rgba[1] = rgba[2] = samples.Eight(g);
        if (h.transparentColor && g == h.transparent[0]) {
            rgba[3] = 0;
        }
        break;
    }
    case kRgb: {
        const unsigned r = samples.Raw(first), g = samples.Raw(first + 1), b = samples.Raw(first + 2);
        rgba[0] = samples.Eight(r);
        rgba[1] = samples.Eight(g);
        rgba[2] = samples.Eight(b);
        if (h.transparentColor && r == h.transparent[0] && g == h.transparent[1] && b == h.transparent[2]) {
            rgba[3] = 0;
        }
        break;
    }
    case kIndexed: {
        // An index beyond the palette reads as opaque black.
        const unsigned index = samples.Raw(first);
        static const uint8_t kBlack[4] = {0, 0, 0, 255};
        std::memcpy(rgba, static_cast<int>(index) < h.paletteSize ? h.palette[index] : kBlack, 4);
        break;
    }
    case kGrayAlpha:
        rgba[0] = rgba[1] = rgba[2] = samples.EightAt(first);
        rgba[3] = samples.EightAt(first + 1);
        break;
    default:
        for (uint32_t c = 0; c < 4; ++c) {
            rgba[c] = samples.EightAt(first + c);
        }
        break;
    }
}

// Red, green, blue pixels to red, green, blue, alpha, from the first pixel
// on. The output may lie over the input as long as it starts no later and
// stays at least four bytes behind what is still to be read: the pixels go
// in order, each read before it is written.
void RgbToRgba(const uint8_t* in, uint8_t* out, uint32_t pixels);
