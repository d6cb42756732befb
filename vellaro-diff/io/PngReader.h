// Reading PNG: every colour type, bit depth and interlacing, into the one
// picture type. 16-bit samples keep their high byte; a transparent colour or
// a palette's alphas become alpha. The common kinds (8-bit RGB and RGBA, not
// interlaced) are inflated straight into the picture's memory and unfiltered
// where they lie.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "vellaro-diff/io/Picture.h"
#include "vellaro-diff/io/Problem.h"

// True when the bytes start with the PNG signature.
bool LooksLikePng(const uint8_t* data, size_t size);

// Decodes a PNG held by the caller. On failure returns false, says why in
// `problem` and leaves `picture` unchanged. Sizes beyond kMaxPictureSide, and
// sizes the compressed data cannot inflate to, are refused before anything
// large is allocated.
bool DecodePng(const uint8_t* data, size_t size, Picture* picture, Problem* problem);

// Where a caller decoding two files at once may take turns: the memory of a
// picture and of its file are held together only while it is inflated.
class InflateTurn {
public:
    virtual ~InflateTurn() = default;
    // Before the picture's memory is taken, with the bytes of the compressed
    // data and of what they inflate to.
    virtual void BeforeInflating(uint64_t compressed, uint64_t inflated) = 0;
    // Once the data is inflated and the file's bytes given back.
    virtual void Inflated() = 0;
};

// The same for a file's bytes that the reader may take apart: several IDAT
// chunks are moved together where they lie, and the bytes are given back
// (emptied) as soon as the pixel data is inflated.
bool DecodePngFile(PixelBytes* file, Picture* picture, Problem* problem, InflateTurn* turn = nullptr);
