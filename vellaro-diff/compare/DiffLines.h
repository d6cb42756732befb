// Which rows and which columns hold a difference: the rows and columns of
// the differing pixels (anti-aliased ones not counted), and of every pixel
// only one picture has. Each list is in order, without repeats, as callers
// that draw a bounding box or page through the rows want it.
#pragma once

#include <cstdint>
#include <vector>

#include "vellaro-diff/compare/PixelRuns.h"

struct PictureSizes {
    int32_t leftWidth = 0, leftHeight = 0;
    int32_t rightWidth = 0, rightHeight = 0;
};

std::vector<int32_t> DiffLines(const std::vector<PixelRun>& runs, const PictureSizes& sizes);
std::vector<int32_t> DiffColumns(const std::vector<PixelRun>& runs, const PictureSizes& sizes);
