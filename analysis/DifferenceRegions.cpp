#include "DifferenceRegions.h"

#include <algorithm>
#include <cstring>

namespace {

inline uint8_t* MapRow(uint8_t* map, int32_t width, int32_t height, int32_t y)
{
    return map + static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width);
}

// Index of the first 0 in [from, from + count), or -1. Short spans, the usual
// case in a map of small regions, are looked at directly.
inline int32_t FindZero(const uint8_t* from, int32_t count)
{
    const int32_t direct = count < 8 ? count : 8;
    for (int32_t i = 0; i < direct; ++i) {
        if (from[i] == 0) {
            return i;
        }
    }
    if (count <= direct) {
        return -1;
    }
    const void* hit = std::memchr(from + direct, 0, static_cast<size_t>(count - direct));
    return hit != nullptr ? static_cast<int32_t>(static_cast<const uint8_t*>(hit) - from) : -1;
}

inline void Wipe(uint8_t* from, int32_t count)
{
    if (count <= 8) {
        for (int32_t i = 0; i < count; ++i) {
            from[i] = 255;
        }
    } else {
        std::memset(from, 255, static_cast<size_t>(count));
    }
}

// The search itself, inlined into the collection loop as well.
inline __attribute__((always_inline)) RegionResult FindNext(uint8_t* diffMap, int32_t width, int32_t height,
                                                            PlanePoint* topLeft, PlanePoint* bottomRight,
                                                            RegionCursor* cursor)
{
    if (width <= 0 || height <= 0) {
        return kNoMoreRegions;
    }
    // 1. Seed: the first 0 in reading order from the picture's top-left corner.
    int32_t y = cursor != nullptr ? cursor->y : 0;
    int32_t x = cursor != nullptr ? cursor->x : 0;
    if (y < 0 || x < 0 || x > width) {
        y = 0;  // a cursor that cannot be right: search from the top
        x = 0;
    }
    int32_t top = -1;
    int32_t left = -1;
    for (; y < height; ++y, x = 0) {
        const int32_t hit = FindZero(MapRow(diffMap, width, height, y) + x, width - x);
        if (hit >= 0) {
            top = y;
            left = x + hit;
            break;
        }
    }
    if (cursor != nullptr) {
        cursor->y = top < 0 ? height : top;
        cursor->x = top < 0 ? 0 : left;
    }
    if (top < 0) {
        return kNoMoreRegions;
    }

    uint8_t* seedRow = MapRow(diffMap, width, height, top);

    // An isolated pixel (no 0 right of it, none below it or below-left) makes
    // a 1 x 1 box: the rule's answer, found without walking the rows.
    if ((left + 1 >= width || seedRow[left + 1] != 0) &&
        (top + 1 >= height ||
         (seedRow[-width + left] != 0 && (left == 0 || seedRow[-width + left - 1] != 0)))) {
        seedRow[left] = 255;
        return kRegionTooSmall;
    }

    // 2. First run along the seed row.
    int32_t right = left;
    while (right + 1 < width && seedRow[right + 1] == 0) {
        ++right;
    }

    // 3. Grow downward while the row has a 0 between left - 1 and right.
    int32_t bottom = height - 1;
    for (y = top; y < height; ++y) {
        const uint8_t* row = MapRow(diffMap, width, height, y);
        const int32_t from = left > 0 ? left - 1 : 0;
        if (FindZero(row + from, right - from + 1) < 0) {
            bottom = y - 1;
            break;
        }
        int32_t newLeft = left;
        int32_t newRight = right;
        if (row[left] == 0) {
            while (newLeft > 0 && row[newLeft - 1] == 0) {
                --newLeft;
            }
        }
        if (row[right] == 0) {
            while (newRight + 1 < width && row[newRight + 1] == 0) {
                ++newRight;
            }
        }
        left = newLeft;
        right = newRight;
    }

    // 4. Wipe the whole box, whatever its size.
    const int32_t boxWidth = right - left + 1;
    for (int32_t row = top; row <= bottom; ++row) {
        Wipe(MapRow(diffMap, width, height, row) + left, boxWidth);
    }

    // 5. Size test on the pixel count of the box.
    const int64_t pixels = static_cast<int64_t>(boxWidth) * static_cast<int64_t>(bottom - top + 1);
    if (pixels <= 15) {
        return kRegionTooSmall;
    }
    topLeft->x = left;
    topLeft->y = top;
    bottomRight->x = right;
    bottomRight->y = bottom;
    return kRegionFound;
}

}  // namespace

RegionResult FindNextRegion(uint8_t* diffMap, int32_t width, int32_t height, PlanePoint* topLeft,
                            PlanePoint* bottomRight, RegionCursor* cursor)
{
    return FindNext(diffMap, width, height, topLeft, bottomRight, cursor);
}

RegionList CollectRegions(uint8_t* diffMap, int32_t width, int32_t height)
{
    RegionList regions;
    RegionCursor cursor;
    PlanePoint tl{};
    PlanePoint br{};
    for (;;) {
        const RegionResult result = FindNext(diffMap, width, height, &tl, &br, &cursor);
        if (result == kNoMoreRegions) {
            break;
        }
        if (result == kRegionFound) {
            regions.push_back({tl.x, tl.y, br.x, br.y, (br.x - tl.x) * (br.y - tl.y)});
        }
    }
    return regions;
}

void SortRegions(RegionList& regions)
{
    // Largest area first; equal areas latest-found first. Reversing first and
    // then sorting stably by area gives exactly that order.
    std::reverse(regions.begin(), regions.end());
    std::stable_sort(regions.begin(), regions.end(),
                     [](const DiffRegion& a, const DiffRegion& b) { return a.area > b.area; });
}

ScreenPoint RegionClickPoint(const DiffRegion& region, const ScreenRect& game, const PictureLayout& layout)
{
    return {game.left + layout.leftOffset + (region.left + region.right) / 2,
            game.bottom - layout.bottomOffset - layout.height + (region.top + region.bottom) / 2};
}
