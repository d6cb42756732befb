// Writing BMP files: 24-bit, bottom-up, as every reader takes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "vellaro-diff/io/Picture.h"

// A 24-bit bottom-up BMP of a picture's colours (alpha is not written).
std::vector<uint8_t> EncodeBmp(const Picture& picture);

// The same from top-down rows of blue, green, red bytes, as Windows keeps them.
std::vector<uint8_t> EncodeBmpFromBgr(int32_t width, int32_t height, const uint8_t* bgrTopDown);
