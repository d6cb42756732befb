// The colour rule's settings as the command runs it by default, for the
// fuzz targets that compare what a reader read.
#pragma once

#include "vellaro-diff/api/vellaro_diff.h"
#include "vellaro-diff/compare/ColorRule.h"

inline ColorSettings DefaultSettings()
{
    ColorSettings s;
    s.threshold = VD_DEFAULT_THRESHOLD;
    s.gap = VD_DEFAULT_GAP;
    s.minPixels = VD_DEFAULT_MIN_PIXELS;
    return s;
}
