// The practice board's game state for one picture pair: which differences
// the player has found, from clicks on either picture.
#pragma once

#include <set>
#include <string>

#include "practice/PracticeScene.h"

class BoardProgress {
public:
    // Pixels around a difference that still count as a hit.
    static constexpr int32_t kHitSlack = 3;

    explicit BoardProgress(const Scene* scene) : m_scene(scene) {}

    // A click at picture point (x, y) of either picture. True when it found a
    // difference not found before.
    bool Click(int32_t x, int32_t y);

    const std::set<int>& Found() const { return m_found; }
    // "found / total", e.g. "3 / 10".
    std::string CountText() const;
    bool Complete() const { return m_found.size() == m_scene->differences.size(); }

private:
    const Scene* m_scene;
    std::set<int> m_found;
};
