// BMP files: reading the uncompressed 24- and 32-bit kinds (rows bottom-up
// or top-down) into the one picture type, writing 24-bit ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "vellaro-diff/io/Picture.h"
#include "vellaro-diff/io/Problem.h"

// The largest pixel block a BMP may hold here, as for a captured window.
constexpr uint64_t kMaxBmpPixelBytes = 256ull * 1024 * 1024;

// True when the bytes start like a BMP file ("BM").
bool LooksLikeBmp(const uint8_t* data, size_t size);

// Decodes a BMP (a 32-bit file's fourth byte is unused: pixels are opaque).
// On failure returns false, says why in `problem` (one short phrase) and
// leaves `picture` unchanged.
bool DecodeBmp(const uint8_t* data, size_t size, Picture* picture, Problem* problem);

// A 24-bit bottom-up BMP of a picture's colours (alpha is not written).
std::vector<uint8_t> EncodeBmp(const Picture& picture);

// The same from top-down rows of blue, green, red bytes, as Windows keeps them.
std::vector<uint8_t> EncodeBmpFromBgr(int32_t width, int32_t height, const uint8_t* bgrTopDown);
