#include "vellaro-diff/compare/DiffLines.h"

#include <algorithm>

namespace {

// How far along one axis a picture reaches at `at` on the other axis: its
// length there, or 0 past its end.
int32_t Reach(int32_t at, int32_t across, int32_t along)
{
    return at < across ? along : 0;
}

// The indices from 0 to `count` marked in `marked`, in order.
std::vector<int32_t> Marked(const std::vector<uint8_t>& marked)
{
    std::vector<int32_t> out;
    for (size_t i = 0; i < marked.size(); ++i) {
        if (marked[i] != 0) {
            out.push_back(static_cast<int32_t>(i));
        }
    }
    return out;
}

}  // namespace

std::vector<int32_t> DiffLines(const std::vector<PixelRun>& runs, const PictureSizes& s)
{
    std::vector<uint8_t> marked(static_cast<size_t>(std::max(s.leftHeight, s.rightHeight)), 0);
    for (const PixelRun& r : runs) {
        if (r.kind == RunKind::kDifferent) {
            marked[static_cast<size_t>(r.y)] = 1;
        }
    }
    // A row where the pictures reach to different widths has pixels only one of them has.
    for (size_t y = 0; y < marked.size(); ++y) {
        const int32_t row = static_cast<int32_t>(y);
        if (Reach(row, s.leftHeight, s.leftWidth) != Reach(row, s.rightHeight, s.rightWidth)) {
            marked[y] = 1;
        }
    }
    return Marked(marked);
}

std::vector<int32_t> DiffColumns(const std::vector<PixelRun>& runs, const PictureSizes& s)
{
    std::vector<uint8_t> marked(static_cast<size_t>(std::max(s.leftWidth, s.rightWidth)), 0);
    for (const PixelRun& r : runs) {
        if (r.kind == RunKind::kDifferent) {
            std::fill(marked.begin() + r.x0, marked.begin() + r.x1, static_cast<uint8_t>(1));
        }
    }
    for (size_t x = 0; x < marked.size(); ++x) {
        const int32_t column = static_cast<int32_t>(x);
        if (Reach(column, s.leftWidth, s.leftHeight) != Reach(column, s.rightWidth, s.rightHeight)) {
            marked[x] = 1;
        }
    }
    return Marked(marked);
}
