// Reading JPEG through libjpeg-turbo: baseline, progressive and arithmetic
// coded; grey, YCbCr, RGB, CMYK and YCCK (Adobe's inverted CMYK as Adobe
// writes it) into the one picture type, opaque. The orientation an Exif
// block may name is not applied: the pixels are compared as they are
// stored, as the other comparers do.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vellaro-diff/io/Picture.h"
#include "vellaro-diff/io/Problem.h"

// True when the bytes start with a JPEG's start-of-image marker.
bool LooksLikeJpeg(const uint8_t* data, size_t size);

// Decodes a JPEG. On failure returns false, says why in `problem` and
// leaves `picture` unchanged. Before the picture's memory is taken the size
// is checked against the limits and against what the file's bytes can code
// (every 8 x 8 block of a Huffman-coded picture costs at least one bit);
// data that ends before the last block, and a progressive file of more
// scans than any encoder writes, are refused.
bool DecodeJpeg(const uint8_t* data, size_t size, Picture* picture, Problem* problem);
