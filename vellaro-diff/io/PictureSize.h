// A picture's size as its file's header gives it, read before the picture
// is decoded: how large the pictures of a comparison are decides how they
// are read (whole, or a band of rows at a time).
#pragma once

#include <cstddef>
#include <cstdint>

// The size the header at the start of `data` gives (PNG, JPEG, WebP, TIFF
// or BMP). False when these bytes do not tell: a kind not read here, or a
// header that lies beyond them or is broken. Little is checked beyond what
// finding the size takes (a TIFF's directory is read and checked by
// libtiff): the readers do that. What a reader reads has this size. `progressive`, where
// given, tells a progressive JPEG, whose decoder holds the whole picture's
// coefficients however it is read.
bool PeekPictureSize(const uint8_t* data, size_t size, int64_t* width, int64_t* height,
                     bool* progressive = nullptr);
