#include "vellaro-diff/compare/AntiAliasing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "vellaro-diff/compare/ColorDistance.h"

namespace {

// How the neighbourhoods are read. The published detector is silent on two
// details, and its usual implementations agree on them: a pixel at the edge
// of the area counts what lies beyond as one neighbour of its own colour,
// and among neighbours equally dark (or bright) the first one counts, the
// neighbours taken column by column from the left, top to bottom. The
// stricter reading keeps its own: nothing beyond the edge, row by row.
struct Area {
    int32_t width;
    int32_t height;
    bool edgeCounts;
    bool columnOrder;

    bool OnEdge(int32_t x, int32_t y) const { return x == 0 || y == 0 || x == width - 1 || y == height - 1; }
};

// The brightness of the pixel at (x, y) laid over `backdrop`: a slope is
// measured over the backdrop of the pixel at its centre, its neighbours' too.
inline double Brightness(const Picture& p, int32_t x, int32_t y, yiq::Backdrop& backdrop)
{
    return yiq::PixelY(p.Pixel(x, y), backdrop);
}

// True when at least three neighbours of (x, y) have exactly its colour.
bool InFlatArea(const Picture& p, int32_t x, int32_t y, const Area& area)
{
    uint32_t centre;
    std::memcpy(&centre, p.Pixel(x, y), 4);
    int same = area.edgeCounts && area.OnEdge(x, y) ? 1 : 0;
    for (int32_t ny = std::max(0, y - 1); ny <= std::min(area.height - 1, y + 1); ++ny) {
        for (int32_t nx = std::max(0, x - 1); nx <= std::min(area.width - 1, x + 1); ++nx) {
            if ((nx != x || ny != y) && std::memcmp(p.Pixel(nx, ny), &centre, 4) == 0 && ++same >= 3) {
                return true;
            }
        }
    }
    return false;
}

// A pixel on a slope of brightness: some neighbours darker, some brighter,
// at most two as bright as itself.
struct Slope {
    bool found = false;
    int32_t darkX = 0, darkY = 0;      // the darkest neighbour
    int32_t brightX = 0, brightY = 0;  // the brightest neighbour
    double contrast = 0;               // the brightness between them
};

Slope SlopeAt(const Picture& picture, int32_t x, int32_t y, const Area& area)
{
    Slope slope;
    yiq::Backdrop backdrop(yiq::BackdropPlace(x, y, area.width));
    const double centre = Brightness(picture, x, y, backdrop);
    int level = area.edgeCounts && area.OnEdge(x, y) ? 1 : 0;  // neighbours as bright as the pixel
    double darkest = 0, brightest = 0;
    bool dark = false, bright = false;
    for (int32_t i = -1; i <= 1; ++i) {
        for (int32_t j = -1; j <= 1; ++j) {
            const int32_t nx = x + (area.columnOrder ? i : j);
            const int32_t ny = y + (area.columnOrder ? j : i);
            if ((nx == x && ny == y) || nx < 0 || ny < 0 || nx >= area.width || ny >= area.height) {
                continue;
            }
            const double step = Brightness(picture, nx, ny, backdrop) - centre;
            if (step == 0) {
                if (++level > 2) {
                    return slope;  // on a flat area or along a line, not on a slope
                }
            } else if (step < darkest) {
                darkest = step;
                slope.darkX = nx;
                slope.darkY = ny;
                dark = true;
            } else if (step > brightest) {
                brightest = step;
                slope.brightX = nx;
                slope.brightY = ny;
                bright = true;
            }
        }
    }
    slope.found = dark && bright;  // else a peak or a pit, not an edge
    slope.contrast = brightest - darkest;
    return slope;
}

// The published detector, from `picture`'s side: on a slope whose darkest
// or brightest neighbour lies in a flat area in both pictures.
bool OnEdge(const Picture& picture, const Picture& other, int32_t x, int32_t y, const Area& area)
{
    const Slope s = SlopeAt(picture, x, y, area);
    if (!s.found) {
        return false;
    }
    return (InFlatArea(picture, s.darkX, s.darkY, area) && InFlatArea(other, s.darkX, s.darkY, area)) ||
           (InFlatArea(picture, s.brightX, s.brightY, area) && InFlatArea(other, s.brightX, s.brightY, area));
}

// The stricter reading's edge, from `picture`'s side: on a slope between two
// flat areas of one picture. Returns the edge's contrast, or 0 off an edge.
float EdgeContrast(const Picture& picture, const Picture& other, int32_t x, int32_t y, const Area& area)
{
    const Slope s = SlopeAt(picture, x, y, area);
    if (!s.found) {
        return 0;
    }
    const bool flatHere =
        InFlatArea(picture, s.darkX, s.darkY, area) && InFlatArea(picture, s.brightX, s.brightY, area);
    const bool flatThere =
        InFlatArea(other, s.darkX, s.darkY, area) && InFlatArea(other, s.brightX, s.brightY, area);
    return flatHere || flatThere ? static_cast<float>(s.contrast) : 0.0f;
}

}  // namespace

bool OnlyAntiAliasing(AntiAliasRule rule, const Picture& a, const Picture& b, int32_t x, int32_t y,
                      int32_t width, int32_t height)
{
    if (rule == AntiAliasRule::kEdge) {
        const Area area{width, height, true, true};
        return OnEdge(a, b, x, y, area) || OnEdge(b, a, x, y, area);
    }
    const Area area{width, height, false, false};
    const float edgeA = EdgeContrast(a, b, x, y, area);
    const float edgeB = EdgeContrast(b, a, x, y, area);
    if (edgeA > 0 && edgeB > 0) {
        return true;
    }
    if (edgeA == 0 && edgeB == 0) {
        return false;
    }
    yiq::Backdrop backdrop(yiq::BackdropPlace(x, y, width));
    const double change = std::fabs(Brightness(a, x, y, backdrop) - Brightness(b, x, y, backdrop));
    return 2 * change <= std::max(edgeA, edgeB);
}
