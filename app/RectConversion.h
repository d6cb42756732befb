// A window rectangle as the portable geometry takes it.
#pragma once

#include <windows.h>

#include "analysis/PictureLayout.h"

inline ScreenRect ToScreenRect(const RECT& r)
{
    return {r.left, r.top, r.right, r.bottom};
}
