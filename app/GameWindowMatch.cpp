#include "app/GameWindowMatch.h"

WindowMatch ClassifyTopLevelWindow(const TopLevelWindowInfo& window)
{
    if (window.hasOwner || !window.visible) {
        return WindowMatch::kNotGame;
    }
    if (window.caption != kGameCaption || window.className != kGameClass) {
        return WindowMatch::kNotGame;
    }
    const PixelRect& r = window.rect;
    // Taller than 600 pixels, or entirely above the screen's top edge (as a
    // minimised window is) and on no monitor, is the variant.
    if (r.bottom - r.top > kSelbrinHeightThreshold || (r.top < 1 && r.bottom < 1 && !window.onMonitor)) {
        return WindowMatch::kSelbrin;
    }
    return WindowMatch::kGame;
}

PixelRect PlaceBesideGame(const PixelRect& game, const PixelRect& self)
{
    const int32_t x = game.right + kPlacementOffset;
    const int32_t y = game.top + kPlacementOffset;
    return {x, y, x + (self.right - self.left), y + (self.bottom - self.top)};
}
