// Cutting the two pictures out of a captured window, given as a packed 24-bit
// bottom-up device-independent bitmap (40-byte header, then the rows, each
// padded to a multiple of 4 bytes), into two luminance planes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "analysis/PictureLayout.h"

constexpr size_t kDibHeaderSize = 40;

// Largest packed bitmap the pass accepts (a 8192 x 8192 window fits).
constexpr uint64_t kMaxPackedDibBytes = 256ull * 1024 * 1024;

enum class ExtractStatus {
    kOk,
    kBadHeader,  // not a 40-byte header of a 24-bit, uncompressed, bottom-up bitmap
    kTooLarge,   // sizes whose stride or block size would overflow or exceed the limit
    kTooSmall,   // the window cannot hold both pictures (under 784 x 414)
    kTruncated,  // the block is shorter than its header says
};

// Bytes in one row of a device-independent bitmap of this width and depth,
// raised to a multiple of 4: ((width x bits + 31) / 32) x 4. 0 when the width
// is not positive, the depth is not 1 to 32 bits or the row would not fit.
uint64_t DibStride(int64_t width, int bitsPerPixel);

// Size of the packed block: header plus stride x height. False when the sizes
// are not positive or the block would exceed kMaxPackedDibBytes.
bool PackedDibSize(int64_t width, int64_t height, uint64_t* size);

// Writes the header that describes a packed 24-bit bottom-up bitmap.
void WritePackedDibHeader(uint8_t* block, int32_t width, int32_t height);

// Fills both planes (layout.width x layout.height bytes each, rows bottom-up)
// from the packed bitmap. Reads nothing outside [dib, dib + dibSize); on any
// status other than kOk the planes are left untouched.
ExtractStatus ExtractLumaPlanes(const uint8_t* dib, size_t dibSize, const PictureLayout& layout,
                                uint8_t* leftPlane, uint8_t* rightPlane);

// Fills `plane` (width x height bytes, rows bottom-up as the pass has them)
// with the luminance of one picture given on its own: top-down rows of packed
// blue-green-red pixels, `stride` bytes apart.
void ExtractLumaPlane(const uint8_t* topDownBgr, size_t stride, int32_t width, int32_t height,
                      uint8_t* plane);
