// Copying a rectangle of the screen into a bitmap, as the screen shows it
// (other windows and topmost popups included).
#pragma once

#include <windows.h>

#include "framework/GdiHandles.h"

// A bitmap compatible with the display holding the screen contents of `rc`
// (screen coordinates). Empty when the display cannot be read.
gdi::Bitmap CopyScreenRect(const RECT& rc);
