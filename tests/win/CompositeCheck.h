// What the overlay must show, computed the way the program does from what the
// screen shows: the core's marks blended over the left picture.
#pragma once

#include <windows.h>

#include "tests/win/DesktopDriver.h"

namespace desktop {

// The composite of the game window at `game` as the screen shows it now; an
// empty image when the window is too small for the pictures.
ScreenImage ExpectedComposite(const RECT& game);

// The largest difference of one colour channel between two images of the
// same size (256 when the sizes differ).
int LargestChannelDifference(const ScreenImage& a, const ScreenImage& b);

}  // namespace desktop
