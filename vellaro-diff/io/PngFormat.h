// What the PNG reader and writer both know of the format.
#pragma once

#include <cstdint>

// The eight bytes every PNG file starts with.
constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// IHDR's colour types.
enum PngColorType : uint8_t {
    kGray = 0,
    kRgb = 2,
    kIndexed = 3,
    kGrayAlpha = 4,
    kRgbAlpha = 6,
};

// The most bytes a chunk's data may have, and a side's pixels.
constexpr uint32_t kPngMaxLength = 0x7fffffffu;
