/*
 * Builds the practice picture pairs and finds which difference contains a point. MakeScene sizes
 * both pictures from kGameLayout and paints the shared landscape into the left picture: ground,
 * then trees, then house. It copies that picture to the right one. It then stamps each base
 * difference, mirrored to suit the scene, as a light block in one picture and a dark block in the
 * other. Every painted pixel goes through Put, while HitDifference reads only the list of
 * differences.
 */
#include "practice/PracticeScene.h"

#include <cmath>

namespace {

struct Rgb {
    int r, g, b;
};

// Integer linear blend: t = 0 gives a, and t = range gives b. For example, red 120 to 230 at t =
// 300 of 600 is 120 + 110 * 300 / 600 = 175; range must be non-zero.
Rgb Mix(Rgb a, Rgb b, int t, int range)
{
    return {a.r + (b.r - a.r) * t / range, a.g + (b.g - a.g) * t / range, a.b + (b.b - a.b) * t / range};
}

// Stores blue, green, red in that order and clamps each channel, so texture boosts saturate at
// 255. There is no bounds check, so callers must keep x and y inside the picture.
void Put(std::vector<uint8_t>& picture, int32_t width, int32_t x, int32_t y, Rgb c)
{
    uint8_t* p = &picture[(static_cast<size_t>(y) * width + x) * 3];
    p[0] = static_cast<uint8_t>(c.b < 0 ? 0 : (c.b > 255 ? 255 : c.b));
    p[1] = static_cast<uint8_t>(c.g < 0 ? 0 : (c.g > 255 ? 255 : c.g));
    p[2] = static_cast<uint8_t>(c.r < 0 ? 0 : (c.r > 255 ? 255 : c.r));
}

// One palette per scene: morning, noon, dusk, winter.
struct Palette {
    Rgb skyTop, skyBottom, sun, hillFar, hillNear, trunk, leaves, wall, roof, water;
};

const Palette kPalettes[] = {
    {{120, 170, 230},
     {230, 225, 210},
     {255, 230, 150},
     {110, 150, 120},
     {70, 130, 60},
     {100, 70, 40},
     {40, 110, 50},
     {220, 200, 170},
     {170, 60, 50},
     {70, 120, 170}},
    {{60, 130, 220},
     {170, 210, 240},
     {255, 250, 220},
     {90, 140, 100},
     {100, 160, 60},
     {90, 60, 35},
     {60, 140, 40},
     {240, 230, 200},
     {120, 70, 60},
     {50, 110, 190}},
    {{60, 50, 110},
     {240, 150, 90},
     {255, 200, 110},
     {90, 70, 100},
     {60, 60, 70},
     {60, 40, 30},
     {50, 70, 50},
     {200, 160, 130},
     {110, 40, 50},
     {90, 80, 120}},
    {{150, 170, 200},
     {235, 235, 240},
     {250, 250, 235},
     {180, 190, 200},
     {225, 230, 235},
     {90, 70, 60},
     {70, 100, 90},
     {200, 190, 180},
     {90, 90, 110},
     {150, 170, 190}},
};

// Sky with a sun, far and near hills and a lake.
void PaintGround(Scene& s, const Palette& p, int index)
{
    const int32_t w = s.width;
    const int32_t h = s.height;
    // * and % bind left to right, so this is (index * 83) % 260: scene 2 puts the sun at x = 226.
    const int sunX = 60 + index * 83 % 260;
    const int sunY = 50;
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            // Each later test overrides the colour chosen so far (sky, sun, far hill, near hill,
            // lake), and the pixel is written once at the end.
            Rgb c = Mix(p.skyTop, p.skyBottom, y, h);
            const int dx = x - sunX;
            const int dy = y - sunY;
            if (dx * dx + dy * dy < 22 * 22) {
                c = p.sun;
            }
            // Far hills, near hills and a lake, by smooth integer curves.
            const int far = 140 + static_cast<int>(18.0 * std::sin((x + index * 40) / 37.0));
            const int near = 190 + static_cast<int>(14.0 * std::sin((x + index * 25) / 23.0 + 1.0));
            if (y > far) {
                // The +1 keeps t below range, so the lowest row stops just short of pure hillNear.
                c = Mix(p.hillFar, p.hillNear, y - far, h - far + 1);
            }
            if (y > near) {
                c = p.hillNear;
                c.g += ((x / 3 + y / 2) % 7) * 3;  // grass texture
            }
            if (y > 250 && x > 40 && x < 220) {
                // (x + y) % 9 over 18 moves the water at most 8/18 of the way toward skyBottom,
                // giving diagonal ripples.
                c = Mix(p.water, p.skyBottom, (x + y) % 9, 18);
            }
            Put(s.left, w, x, y, c);
        }
    }
}

// Trees: a trunk and a round crown.
void PaintTrees(Scene& s, const Palette& p, int index)
{
    const int32_t w = s.width;
    const int32_t h = s.height;
    for (int t = 0; t < 5; ++t) {
        // For example, scene 0, tree 1 has tx = 30 + 71 = 101 and ty = 175 + 13 = 188.
        const int tx = 30 + ((t * 71 + index * 29) % 330);
        const int ty = 175 + (t * 13) % 30;
        for (int32_t y = ty - 34; y < ty + 20 && y < h; ++y) {
            for (int32_t x = tx - 16; x < tx + 16 && x < w; ++x) {
                if (x < 0 || y < 0) {
                    continue;
                }
                const int dx = x - tx;
                const int dy = y - (ty - 18);
                // The crown is a disc of radius 15 centred 18 px above ty; the 5 px trunk shows
                // only from ty - 5 down, where the crown leaves it uncovered.
                if (dx * dx + dy * dy < 15 * 15) {
                    Rgb leaves = p.leaves;
                    leaves.g += ((x * 7 + y * 3) % 11) * 2;
                    Put(s.left, w, x, y, leaves);
                } else if (y >= ty - 5 && x >= tx - 2 && x <= tx + 2) {
                    Put(s.left, w, x, y, p.trunk);
                }
            }
        }
    }
}

// A house with a roof.
void PaintHouse(Scene& s, const Palette& p, int index)
{
    const int32_t w = s.width;
    // The house shifts 20 px left per scene, from 250 down to 190, and is not clipped, so the
    // picture must reach hx + 80.
    const int hx = 250 - index * 20;
    for (int32_t y = 150; y < 215; ++y) {
        for (int32_t x = hx; x < hx + 80; ++x) {
            if (y < 175) {
                if (x - hx > 175 - y - 25 && (hx + 80 - x) > 175 - y - 25) {
                    Put(s.left, w, x, y, p.roof);
                }
            } else {
                Put(s.left, w, x, y, p.wall);
            }
        }
    }
}

// The scenery, identical in both pictures.
void PaintLandscape(Scene& s, const Palette& p, int index)
{
    PaintGround(s, p, index);
    PaintTrees(s, p, index);
    PaintHouse(s, p, index);
}

// A light object in one picture where the other has a dark one: every pixel
// of the block differs the same way.
void Block(Scene& s, const SceneDifference& d)
{
    // kind only decides which picture gets the light colour, so the two kinds draw the same block
    // with the roles swapped.
    const bool leftBright = d.kind == DifferenceKind::kLeftBrighter;
    for (int32_t y = d.y; y < d.y + d.h; ++y) {
        for (int32_t x = d.x; x < d.x + d.w; ++x) {
            Put(leftBright ? s.left : s.right, s.width, x, y, {250, 222, 120});
            Put(leftBright ? s.right : s.left, s.width, x, y, {80, 52, 36});
        }
    }
}

// The differences of scene 0; other scenes mirror them.
const SceneDifference kBaseDifferences[] = {
    {40, 30, 30, 20, DifferenceKind::kLeftBrighter},     // box area 551, clicked first
    {200, 60, 16, 12, DifferenceKind::kLeftBrighter},    // 165
    {300, 200, 10, 10, DifferenceKind::kLeftBrighter},   // 81
    {100, 220, 8, 6, DifferenceKind::kLeftBrighter},     // 35
    {330, 40, 6, 5, DifferenceKind::kLeftBrighter},      // 20
    {150, 150, 5, 4, DifferenceKind::kLeftBrighter},     // 12: the sixth, not clicked
    {250, 110, 20, 20, DifferenceKind::kRightBrighter},  // never marked
    {60, 120, 60, 1, DifferenceKind::kLeftBrighter},     // a one-pixel line: vanishes in the vote
    {360, 270, 1, 1, DifferenceKind::kLeftBrighter},     // a speck: vanishes
    {20, 262, 3, 3, DifferenceKind::kLeftBrighter},      // 9 pixels: too small to click
};

}  // namespace

int SceneCount()
{
    return 4;
}

Scene MakeScene(int index, bool withDifferences)
{
    // Maps any int, negatives included, onto a palette: -1 gives (-1 + 4) % 4 = 3.
    index = ((index % SceneCount()) + SceneCount()) % SceneCount();
    Scene s;
    s.width = kGameLayout.width;
    s.height = kGameLayout.height;
    s.left.assign(static_cast<size_t>(s.width) * s.height * 3, 0);
    PaintLandscape(s, kPalettes[index], index);
    // Without differences the pair stays byte-identical and the differences list stays empty.
    s.right = s.left;
    if (!withDifferences) {
        return s;
    }
    for (const SceneDifference& base : kBaseDifferences) {
        SceneDifference d = base;
        // width - x - w keeps the gap to the opposite edge, so the 30-wide box at x = 40 moves to
        // width - 70 and stays inside the picture.
        if (index % 2 == 1) {
            d.x = s.width - base.x - base.w;
        }
        if (index >= 2) {
            d.y = s.height - base.y - base.h;
        }
        s.differences.push_back(d);
        Block(s, d);
    }
    return s;
}

int HitDifference(const Scene& scene, int32_t x, int32_t y, int32_t slack)
{
    for (size_t i = 0; i < scene.differences.size(); ++i) {
        const SceneDifference& d = scene.differences[i];
        // Slack widens the half-open box on every side: {300, 200, 10, 10} with slack 3 accepts x
        // from 297 to 312. Where widened boxes overlap, the first match in list order wins.
        if (x >= d.x - slack && x < d.x + d.w + slack && y >= d.y - slack && y < d.y + d.h + slack) {
            return static_cast<int>(i);
        }
    }
    return -1;
}
