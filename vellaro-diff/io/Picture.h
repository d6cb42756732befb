// The one picture type: 8-bit red, green, blue and alpha, alpha as the file
// holds it (255 where the file has none). Rows are `stride` bytes apart from
// `offset` on: a PNG decoded in place keeps its filter byte in front of each
// row, every other picture is packed. A band of a taller picture holds its
// rows from `top` on, and is still addressed by the whole picture's rows.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vellaro-diff/io/PixelBytes.h"
#include "vellaro-diff/io/Problem.h"

// Largest side a picture may have, whatever the file: far beyond any page,
// and far enough below 2^31 that coordinates with a region's gap and the
// anti-aliasing reach added stay in 32 bits. How much memory a comparison
// may take is the memory budget's to say (vd_options' max_memory).
constexpr int32_t kMaxPictureSide = 1 << 24;

struct Picture {
    int32_t width = 0;
    int32_t height = 0;
    size_t stride = 0;
    size_t offset = 0;
    PixelBytes storage;
    int32_t pages = 1;  // the pages the file holds (a TIFF may hold several); this is the first
    int32_t top = 0;    // the first row held

    const uint8_t* Row(int32_t y) const
    {
        return storage.data() + offset + static_cast<size_t>(y - top) * stride;
    }
    uint8_t* Row(int32_t y) { return storage.data() + offset + static_cast<size_t>(y - top) * stride; }
    const uint8_t* Pixel(int32_t x, int32_t y) const { return Row(y) + 4 * static_cast<size_t>(x); }
    uint8_t* Pixel(int32_t x, int32_t y) { return Row(y) + 4 * static_cast<size_t>(x); }
    bool Empty() const { return width == 0 || height == 0; }
};

// True for sizes a picture may have: both sides from 1 to kMaxPictureSide;
// else false, with the reader's too-large problem.
inline bool PictureSizeAllowed(int64_t width, int64_t height, Problem* problem)
{
    if (width >= 1 && height >= 1 && width <= kMaxPictureSide && height <= kMaxPictureSide) {
        return true;
    }
    return problem->Say(TroubleKind::kTooLarge, "picture too large (" + SizeText(width, height) +
                                                    ", at most " + std::to_string(kMaxPictureSide) +
                                                    " on a side)");
}

// A packed picture of `width` x `height`, allocated and not yet filled.
Picture NewPicture(int32_t width, int32_t height);

// A copy of decoded RGBA pixels, rows `stride` bytes apart (0: packed);
// false with the problem for sizes no picture has or no pixels.
bool CopyRgbaPicture(const uint8_t* data, int64_t width, int64_t height, size_t stride, Picture* picture,
                     Problem* problem);
