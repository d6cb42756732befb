// Luminance of one 24-bit pixel with the BT.601 weights, exactly as the
// analysis defines it: truncate(((g * 0.587 + r * 0.299) + b * 0.114) + 0.5)
// in double precision, in that order.
#pragma once

#include <cstdint>

// The defining formula, evaluated literally. The reference for every faster form.
uint8_t LumaReference(uint8_t blue, uint8_t green, uint8_t red);

// Same result as LumaReference for every colour, computed in integers except
// for the colours whose exact luminance ends in .5, where the double formula
// decides (its rounding there is not the exact one).
inline uint8_t Luma(uint8_t blue, uint8_t green, uint8_t red)
{
    const uint32_t scaled = 299u * red + 587u * green + 114u * blue + 500u;
    const uint32_t value = scaled / 1000u;
    if (scaled - value * 1000u != 0u) {
        // At least 0.001 away from a rounding boundary: the double formula's
        // error (under 1e-12) cannot change the truncation.
        return static_cast<uint8_t>(value);
    }
    return LumaReference(blue, green, red);
}
