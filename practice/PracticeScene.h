// The practice board's picture pairs: generated scenes with known
// differences of the kinds the assistant can and cannot see. Plain data, no
// <windows.h>; the board paints them and the tests predict the assistant's
// answers from them.
#pragma once

#include <cstdint>
#include <vector>

#include "analysis/PictureLayout.h"

enum class DifferenceKind {
    kLeftBrighter,   // a block brighter in the left picture: the assistant sees it
    kRightBrighter,  // brighter in the right picture: never marked
};

// A difference as a rectangle of picture coordinates (x, y from the top-left).
struct SceneDifference {
    int32_t x;
    int32_t y;
    int32_t w;
    int32_t h;
    DifferenceKind kind;
};

struct Scene {
    int32_t width = 0;
    int32_t height = 0;
    // Top-down rows of blue, green, red bytes, width x height pixels each.
    std::vector<uint8_t> left;
    std::vector<uint8_t> right;
    std::vector<SceneDifference> differences;
};

// How many scenes the board cycles through.
int SceneCount();

// Scene `index` (taken modulo SceneCount) at the game's picture size; without
// differences both pictures are the same.
Scene MakeScene(int index, bool withDifferences = true);

// The differences a player can find by clicking: every one of them, whether
// the assistant sees it or not. Returns the index of the difference that
// contains picture point (x, y) (with a margin of `slack` pixels), or -1.
int HitDifference(const Scene& scene, int32_t x, int32_t y, int32_t slack);
