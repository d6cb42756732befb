// Reading WebP through libwebp: lossy (VP8, with or without an alpha
// plane) and lossless (VP8L) into the one picture type. An animation is
// refused: which of its frames a comparison should see is not the file's
// to say.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vellaro-diff/io/Picture.h"
#include "vellaro-diff/io/Problem.h"

// True when the bytes start like a WebP file (a RIFF of kind "WEBP").
bool LooksLikeWebp(const uint8_t* data, size_t size);

// Decodes a WebP. On failure returns false, says why in `problem` and
// leaves `picture` unchanged. The size is checked against the limits
// before the picture's memory is taken (a lossless WebP can code a flat
// picture of any size in a few bytes: the limits are what bounds it).
bool DecodeWebp(const uint8_t* data, size_t size, Picture* picture, Problem* problem);
