#include "practice/PracticeScene.h"

namespace {

void Put(std::vector<uint8_t>& picture, int32_t width, int32_t x, int32_t y, uint8_t b, uint8_t g, uint8_t r)
{
    uint8_t* p = &picture[(static_cast<size_t>(y) * width + x) * 3];
    p[0] = b;
    p[1] = g;
    p[2] = r;
}

void Block(Scene& s, const SceneDifference& d)
{
    const bool leftBright = d.kind == DifferenceKind::LeftBrighter;
    for (int32_t y = d.y; y < d.y + d.h; ++y) {
        for (int32_t x = d.x; x < d.x + d.w; ++x) {
            // A light block over a dark one: every pixel differs the same way.
            Put(leftBright ? s.left : s.right, s.width, x, y, 230, 240, 250);
            Put(leftBright ? s.right : s.left, s.width, x, y, 40, 30, 20);
        }
    }
}

// The differences of scene 0; other scenes move them around.
const SceneDifference kBaseDifferences[] = {
    {40, 30, 30, 20, DifferenceKind::LeftBrighter},     // 551, found first in size
    {200, 60, 16, 12, DifferenceKind::LeftBrighter},    // 165
    {300, 200, 10, 10, DifferenceKind::LeftBrighter},   // 81
    {100, 220, 8, 6, DifferenceKind::LeftBrighter},     // 35
    {330, 40, 6, 5, DifferenceKind::LeftBrighter},      // 20
    {150, 150, 5, 4, DifferenceKind::LeftBrighter},     // 12: the sixth, not clicked
    {250, 150, 20, 20, DifferenceKind::RightBrighter},  // never marked
    {60, 120, 60, 1, DifferenceKind::LeftBrighter},     // a one-pixel line: vanishes in the vote
    {360, 270, 1, 1, DifferenceKind::LeftBrighter},     // a speck: vanishes
    {20, 260, 3, 3, DifferenceKind::LeftBrighter},      // 9 pixels: too small to click
};

}  // namespace

int SceneCount()
{
    return 4;
}

Scene MakeScene(int index, bool withDifferences)
{
    index = ((index % SceneCount()) + SceneCount()) % SceneCount();
    Scene s;
    s.width = kGameLayout.width;
    s.height = kGameLayout.height;
    s.left.assign(static_cast<size_t>(s.width) * s.height * 3, 0);
    for (int32_t y = 0; y < s.height; ++y) {
        for (int32_t x = 0; x < s.width; ++x) {
            // Soft bands and a checker of tiles, a different palette per scene.
            const int band = (x * (3 + index) + y * 2) % 160;
            const int tile = ((x / 24 + y / 24 + index) % 2) * 30;
            Put(s.left, s.width, x, y, static_cast<uint8_t>(60 + band / 2 + tile),
                static_cast<uint8_t>(90 + (y * (2 + index)) % 100),
                static_cast<uint8_t>(70 + band / 3 + tile));
        }
    }
    s.right = s.left;
    // Each scene mirrors or shifts the base layout so that pairs look different.
    for (const SceneDifference& base : kBaseDifferences) {
        if (!withDifferences) {
            break;
        }
        SceneDifference d = base;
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
        if (x >= d.x - slack && x < d.x + d.w + slack && y >= d.y - slack && y < d.y + d.h + slack) {
            return static_cast<int>(i);
        }
    }
    return -1;
}
