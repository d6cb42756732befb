#include "DifferenceMarks.h"

#include <cstddef>
#include <cstring>

void MarkDifferences(uint8_t* leftPlane, uint8_t* rightPlane, int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0) {
        return;
    }
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (size_t k = 0; k < count; ++k) {
        leftPlane[k] = leftPlane[k] > rightPlane[k] ? kMarked : kUnmarked;
    }
    std::memset(rightPlane, kUnmarked, count);

    // The vote: a pixel joins the map when at least 4 of its 9 neighbours
    // (itself included) are marked, which for marks of 0 and 255 is exactly
    // "sum of the nine bytes times one ninth is less than 165".
    const size_t w = static_cast<size_t>(width);
    for (int32_t r = 1; r + 1 < height; ++r) {
        const uint8_t* above = leftPlane + static_cast<size_t>(r - 1) * w;
        const uint8_t* here = above + w;
        const uint8_t* below = here + w;
        uint8_t* out = rightPlane + static_cast<size_t>(r) * w;
        for (size_t x = 1; x + 1 < w; ++x) {
            const unsigned sum = 0u + above[x - 1] + above[x] + above[x + 1] + here[x - 1] + here[x] +
                                 here[x + 1] + below[x - 1] + below[x] + below[x + 1];
            out[x] = sum < 1485u ? kMarked : kUnmarked;
        }
    }
}
