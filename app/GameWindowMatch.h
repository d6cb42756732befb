// The rule that picks the game window out of the top-level windows, and the
// placement of the assistant beside it. Plain data, no <windows.h>.
#pragma once

#include <string>

#include "analysis/PictureLayout.h"

// What the enumeration knows of one top-level window.
struct TopLevelWindowInfo {
    bool hasOwner = false;
    bool visible = false;
    std::string caption;    // code page 936 bytes
    std::string className;  // code page 936 bytes
    PixelRect rect{};
    // The rectangle meets one of the desktop's monitors (false where not
    // known). A window wholly above the top edge on a monitor placed above
    // the primary one is a window a player sees, not a minimised one.
    bool onMonitor = false;
};

enum class WindowMatch {
    kNotGame,  // some other window
    kGame,     // the Morvenna game window
    kSelbrin,  // a Morvenna window of the unsupported Selbrin variant
};

constexpr char kGameCaption[] = "Morvenna";
constexpr char kGameClass[] = "#32770";
constexpr int kSelbrinHeightThreshold = 600;
constexpr int kPlacementOffset = 5;

WindowMatch ClassifyTopLevelWindow(const TopLevelWindowInfo& window);

// Where the assistant stands: just right of the game window, 5 pixels below
// its top, at its own size (taken from `self`).
PixelRect PlaceBesideGame(const PixelRect& game, const PixelRect& self);
