// Cutting the two pictures out of a captured window, given as a packed 24-bit
// bottom-up device-independent bitmap (40-byte header, then the rows, each
// padded to a multiple of 4 bytes), into two luminance planes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "PictureLayout.h"

constexpr size_t kDibHeaderSize = 40;

// Largest packed bitmap the pass accepts (a 8192 x 8192 window fits).
constexpr uint64_t kMaxPackedDibBytes = 256ull * 1024 * 1024;

enum class ExtractStatus {
    Ok,
    BadHeader,  // not a 40-byte header of a 24-bit, uncompressed, bottom-up bitmap
    TooLarge,   // sizes whose stride or block size would overflow or exceed the limit
    TooSmall,   // the window cannot hold both pictures (under 784 x 414)
    Truncated,  // the block is shorter than its header says
};

// Bytes in one row of a bitmap of this width and depth, raised to a multiple
// of 4. False when the width is not positive or the row would not fit.
bool DibStride(int64_t width, int bitsPerPixel, uint64_t* stride);

// Size of the packed block: header plus stride x height. False when the sizes
// are not positive or the block would exceed kMaxPackedDibBytes.
bool PackedDibSize(int64_t width, int64_t height, uint64_t* size);

// Writes the header that describes a packed 24-bit bottom-up bitmap.
void WritePackedDibHeader(uint8_t* block, int32_t width, int32_t height);

// Fills both planes (layout.width x layout.height bytes each, rows bottom-up)
// from the packed bitmap. Reads nothing outside [dib, dib + dibSize); on any
// status other than Ok the planes are left untouched.
ExtractStatus ExtractLumaPlanes(const uint8_t* dib, size_t dibSize, const PictureLayout& layout,
                                uint8_t* leftPlane, uint8_t* rightPlane);
