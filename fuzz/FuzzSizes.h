// Pictures' sizes as their headers give them, for the fuzz targets: which
// inputs are worth decoding, and that a picture read has the size its
// header gave (the memory budget is planned by it).
#pragma once

#include <cstddef>
#include <cstdint>

#include "vellaro-diff/io/Picture.h"
#include "vellaro-diff/io/PictureSize.h"

// False for a file whose header claims a side beyond `most`: a large
// picture whose data can make it is slow to decode and tells the fuzzer
// nothing.
inline bool ClaimsSmallPicture(const uint8_t* data, size_t size, int64_t most = 1024)
{
    int64_t width = 0, height = 0;
    return !PeekPictureSize(data, size, &width, &height) || (width <= most && height <= most);
}

// Stops the fuzzer where a picture read differs in size from its header.
inline void SizeAsPeeked(const uint8_t* data, size_t size, const Picture& picture)
{
    int64_t width = 0, height = 0;
    if (PeekPictureSize(data, size, &width, &height) &&
        (width != picture.width || height != picture.height)) {
        __builtin_trap();
    }
}
