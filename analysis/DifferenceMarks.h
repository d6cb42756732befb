// Pixel comparison of the two luminance planes of one pass.
#pragma once

#include <cstdint>

constexpr uint8_t kMarked = 0;
constexpr uint8_t kUnmarked = 255;

// On entry both planes hold luminance (width x height bytes, rows bottom-up).
// On return `leftPlane` is the MarkImage (0 where the left picture is strictly
// brighter, else 255) and `rightPlane` the DiffMap (0 where at least 4 of the
// 9 marks around a pixel are set; the outer frame always 255).
void MarkDifferences(uint8_t* leftPlane, uint8_t* rightPlane, int32_t width, int32_t height);
