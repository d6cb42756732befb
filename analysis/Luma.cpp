#include "analysis/Luma.h"

uint8_t LumaReference(uint8_t blue, uint8_t green, uint8_t red)
{
    // Kept literally in this order; the build forbids contraction into fused
    // multiply-adds and x87 extended precision so both trees agree.
    const double g = static_cast<double>(green) * 0.587;
    const double r = static_cast<double>(red) * 0.299;
    const double b = static_cast<double>(blue) * 0.114;
    const double value = ((g + r) + b) + 0.5;
    return static_cast<uint8_t>(static_cast<int>(value));
}
