// RECT to the portable rectangle: the one conversion between them.
#pragma once

#include <windows.h>

#include "analysis/Geometry.h"

inline PixelRect ToPixelRect(const RECT& r)
{
    return {r.left, r.top, r.right, r.bottom};
}
