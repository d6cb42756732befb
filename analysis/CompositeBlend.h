// Colour arithmetic of the overlay's composite: the MarkImage blended over the
// left picture with constant alpha 150.
#pragma once

#include <cstdint>

constexpr unsigned kOverlayAlpha = 150;

// One colour channel of the composite for mark byte `mark` (0 marked, 255 not)
// over picture channel `pixel`: (150 * mark + 105 * pixel) / 255, rounded to
// nearest, which is what a constant-alpha AlphaBlend produces.
inline uint8_t BlendMarkChannel(uint8_t mark, uint8_t pixel)
{
    return static_cast<uint8_t>((kOverlayAlpha * mark + (255 - kOverlayAlpha) * pixel + 127) / 255);
}
