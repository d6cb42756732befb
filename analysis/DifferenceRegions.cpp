#include "DifferenceRegions.h"

#include <algorithm>
#include <cstring>

namespace {

inline uint8_t* MapRow(uint8_t* map, int32_t width, int32_t height, int32_t y)
{
    return map + static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width);
}

inline bool HasZero(const uint8_t* from, int32_t count)
{
    return count > 0 && std::memchr(from, 0, static_cast<size_t>(count)) != nullptr;
}

}  // namespace

RegionResult FindNextRegion(uint8_t* diffMap, int32_t width, int32_t height, PlanePoint* topLeft,
                            PlanePoint* bottomRight, RegionCursor* cursor)
{
    if (width <= 0 || height <= 0) {
        return kNoMoreRegions;
    }
    const size_t w = static_cast<size_t>(width);
    const size_t total = w * static_cast<size_t>(height);

    // 1. Seed: the first 0 in reading order from the picture's top-left corner.
    size_t pos = cursor != nullptr ? cursor->next : 0;
    int32_t top = -1;
    int32_t left = -1;
    while (pos < total) {
        const int32_t y = static_cast<int32_t>(pos / w);
        const size_t x = pos % w;
        const uint8_t* row = MapRow(diffMap, width, height, y);
        const void* hit = std::memchr(row + x, 0, w - x);
        if (hit != nullptr) {
            top = y;
            left = static_cast<int32_t>(static_cast<const uint8_t*>(hit) - row);
            break;
        }
        pos = static_cast<size_t>(y + 1) * w;
    }
    if (top < 0) {
        if (cursor != nullptr) {
            cursor->next = total;
        }
        return kNoMoreRegions;
    }
    if (cursor != nullptr) {
        cursor->next = static_cast<size_t>(top) * w + static_cast<size_t>(left);
    }

    // 2. First run along the seed row.
    const uint8_t* seedRow = MapRow(diffMap, width, height, top);
    int32_t right = left;
    while (right + 1 < width && seedRow[right + 1] == 0) {
        ++right;
    }

    // 3. Grow downward while the row has a 0 between left - 1 and right.
    int32_t bottom = height - 1;
    for (int32_t y = top; y < height; ++y) {
        const uint8_t* row = MapRow(diffMap, width, height, y);
        const int32_t from = left > 0 ? left - 1 : 0;
        if (!HasZero(row + from, right - from + 1)) {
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
    const size_t boxWidth = static_cast<size_t>(right - left + 1);
    for (int32_t y = top; y <= bottom; ++y) {
        std::memset(MapRow(diffMap, width, height, y) + left, 255, boxWidth);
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

RegionList CollectRegions(uint8_t* diffMap, int32_t width, int32_t height)
{
    RegionList regions;
    RegionCursor cursor;
    PlanePoint tl{};
    PlanePoint br{};
    for (;;) {
        const RegionResult result = FindNextRegion(diffMap, width, height, &tl, &br, &cursor);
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
