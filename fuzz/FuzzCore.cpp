// libFuzzer target: the portable core on planes, maps and bitmaps of any
// shape and content. The first bytes choose the shape; the rest is data.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "analysis/DifferenceMarks.h"
#include "analysis/DifferenceRegions.h"
#include "analysis/Luma.h"
#include "analysis/LumaRows.h"
#include "analysis/PictureExtraction.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4) {
        return 0;
    }
    const int32_t width = 1 + data[0] % 64;
    const int32_t height = 1 + data[1] % 64;
    const uint8_t mode = data[2];
    data += 4;
    size -= 4;
    const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);

    // Planes and maps of this shape, filled from the data (repeated).
    std::vector<uint8_t> a(n);
    std::vector<uint8_t> b(n);
    for (size_t k = 0; k < n; ++k) {
        a[k] = size ? data[k % size] : 0;
        b[k] = size ? data[(k * 7 + 3) % size] : 0;
    }
    if (mode & 1) {
        MarkDifferences(a.data(), b.data(), width, height);
    } else {
        for (uint8_t& v : b) {
            v = (v & 1) ? 0 : 255;  // any map, frame or not
        }
    }
    RegionList regions = CollectRegions(b.data(), width, height);
    SortRegions(regions);
    for (const DiffRegion& r : regions) {
        if (r.left < 0 || r.right >= width || r.top < 0 || r.bottom >= height || r.left > r.right ||
            r.top > r.bottom) {
            __builtin_trap();
        }
    }
    for (uint8_t v : b) {
        if (v == 0) {
            __builtin_trap();  // the collection consumes the whole map
        }
    }

    // Luminance rows of any length against the formula.
    const int32_t pixels = static_cast<int32_t>(size / 3);
    std::vector<uint8_t> luma(static_cast<size_t>(pixels) + 1);
    LumaRow(data, pixels, luma.data());
    for (int32_t i = 0; i < pixels; ++i) {
        if (luma[i] != LumaReference(data[3 * i], data[3 * i + 1], data[3 * i + 2])) {
            __builtin_trap();
        }
    }

    // The data as a packed bitmap, with a layout made to fit small shapes.
    const PictureLayout layout{1, 1, 1, 1 + (mode >> 4) % 8, 1 + (mode >> 1) % 8};
    std::vector<uint8_t> left(PlaneSize(layout));
    std::vector<uint8_t> right(PlaneSize(layout));
    ExtractLumaPlanes(data, size, layout, left.data(), right.data());
    return 0;
}
