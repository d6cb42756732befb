// Reading BMP as Windows defines it: the core, version 3, 4 and 5 headers;
// 1, 4 and 8 bits through a palette, run-length coded (RLE8, RLE4) or not;
// 16, 24 and 32 bits with the default or bit-field masks; rows bottom-up or
// top-down. Alpha comes only from a version 4 or 5 header's alpha mask, and
// an alpha that is zero in every pixel means opaque (GDI and the clipboard
// leave it so).
#pragma once

#include <cstddef>
#include <cstdint>

#include "vellaro-diff/io/Picture.h"
#include "vellaro-diff/io/Problem.h"

// Bytes of one stored row: whole pixels padded to four bytes.
inline uint64_t BmpRowStride(int64_t width, int bits)
{
    return ((static_cast<uint64_t>(width) * static_cast<uint64_t>(bits) + 31) / 32) * 4;
}

// True when the bytes start like a BMP file ("BM").
bool LooksLikeBmp(const uint8_t* data, size_t size);

// Decodes a BMP. On failure returns false, says why in `problem` (one short
// phrase) and leaves `picture` unchanged. The size is checked against the
// side limit and against what the file's bytes can hold before the
// picture's memory is taken.
bool DecodeBmp(const uint8_t* data, size_t size, Picture* picture, Problem* problem);
