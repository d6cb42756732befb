// Reading TIFF through libtiff, built with the codecs screenshots and image
// tools write: none, LZW, Deflate and PackBits. Strips or tiles; bilevel,
// grey, palette, RGB, CMYK and YCbCr; 1 to 16 bits a sample; alpha
// associated (premultiplied, undone here) or not. A file of several pages
// gives its first, and says how many it holds (Picture::pages).
#pragma once

#include <cstddef>
#include <cstdint>

#include "vellaro-diff/io/Picture.h"
#include "vellaro-diff/io/Problem.h"

// True when the bytes start like a TIFF or BigTIFF file, either byte order.
bool LooksLikeTiff(const uint8_t* data, size_t size);

// Decodes a TIFF's first page. On failure returns false, says why in
// `problem` and leaves `picture` unchanged. Before the picture's memory is
// taken the size is checked against the limits, and the pixel data the
// directory declares against what its coded strips or tiles can make.
bool DecodeTiff(const uint8_t* data, size_t size, Picture* picture, Problem* problem);
