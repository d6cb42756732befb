/*
 * Clicks outside the picture are ignored; a difference already in m_found makes insert().second
 * false, so it counts once.
 */
#include "practice/BoardProgress.h"

bool BoardProgress::Click(int32_t x, int32_t y)
{
    if (x < 0 || y < 0 || x >= m_scene->width || y >= m_scene->height) {
        return false;
    }
    const int hit = HitDifference(*m_scene, x, y, kHitSlack);
    return hit >= 0 && m_found.insert(hit).second;
}

std::string BoardProgress::CountText() const
{
    return std::to_string(m_found.size()) + " / " + std::to_string(m_scene->differences.size());
}
