// Builds synthetic captures of a game window for tests: a window-sized colour
// image with a picture pair at the game's layout and differences painted into
// either picture, saved as a packed bitmap or as BMP files of several kinds.
#pragma once

#include <cstdint>
#include <vector>

#include "analysis/PictureLayout.h"

struct Bgr {
    uint8_t b, g, r;
};

class CaptureBuilder {
public:
    CaptureBuilder(int32_t width, int32_t height);

    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }

    // Window pixel (column x, row y from the top).
    void SetWindowPixel(int32_t x, int32_t y, Bgr color);
    Bgr WindowPixel(int32_t x, int32_t y) const;

    // Paints both pictures with the same deterministic texture.
    void PaintScene(uint32_t seed);

    // Fills picture rectangle [x, x + w) x [y, y + h) of the left or right picture.
    void FillLeft(int32_t x, int32_t y, int32_t w, int32_t h, Bgr color);
    void FillRight(int32_t x, int32_t y, int32_t w, int32_t h, Bgr color);

    // Packed 24-bit bottom-up bitmap (header + rows), as GetDIBits gives it.
    std::vector<uint8_t> PackedDib() const;

    // BMP files: 24-bit bottom-up, 24-bit top-down, 32-bit bottom-up.
    std::vector<uint8_t> Bmp24() const;
    std::vector<uint8_t> Bmp24TopDown() const;
    std::vector<uint8_t> Bmp32() const;

private:
    std::vector<uint8_t> Bmp(int bits, bool topDown) const;
    void Fill(int32_t windowX, int32_t windowY, int32_t w, int32_t h, Bgr color);

    int32_t m_width;
    int32_t m_height;
    std::vector<Bgr> m_pixels;  // top-down
};
