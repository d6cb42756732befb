// Reads a BMP file of a captured game window (24- or 32-bit BI_RGB, rows
// bottom-up or top-down) into the packed 24-bit bottom-up bitmap the
// analysis core takes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CaptureImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> packedDib;  // 40-byte header + bottom-up rows, as captured on Windows
};

// Parses `file`. On failure returns false and says why in `problem` (one short
// phrase); `image` is then unchanged.
bool ReadCaptureBmp(const std::vector<uint8_t>& file, CaptureImage* image, std::string* problem);

// The same for a BMP of any size (the two-picture form): only the capture's
// minimum size is not asked for.
bool ReadBmp(const std::vector<uint8_t>& file, CaptureImage* image, std::string* problem);

// Writes a 24-bit bottom-up BMP of `width` x `height` from top-down BGR rows.
std::vector<uint8_t> EncodeBmp24(int32_t width, int32_t height, const uint8_t* bgrTopDown);
inline std::vector<uint8_t> EncodeBmp24(int32_t width, int32_t height, const std::vector<uint8_t>& bgrTopDown)
{
    return EncodeBmp24(width, height, bgrTopDown.data());
}
