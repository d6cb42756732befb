/*
 * Turns the differing runs of a comparison into regions, and adds the parts only one picture has.
 * GroupRuns picks out the kDifferent runs, indexes them by row, and joins runs that lie near each
 * other with a union-find. It then sums each group into the Totals slot of its root in one pass.
 * It picks a click point in a second pass, once each centre is known. SizeRegions builds the
 * one-sided boxes directly, and SortColorRegions puts both kinds into one order.
 */
#include "vellaro-diff/compare/ColorRegions.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace {

// Union-find over the runs, by size, with halving paths.
class Groups {
public:
    explicit Groups(size_t n) : m_parent(n), m_size(n, 1) { std::iota(m_parent.begin(), m_parent.end(), 0); }

    // Path halving: each step points a node at its grandparent, so later finds along the same
    // chain are shorter.
    size_t Find(size_t i)
    {
        while (m_parent[i] != i) {
            m_parent[i] = m_parent[m_parent[i]];
            i = m_parent[i];
        }
        return i;
    }
    // The smaller tree hangs under the larger, which keeps trees shallow; joining two runs that
    // are already together does nothing.
    void Join(size_t a, size_t b)
    {
        a = Find(a);
        b = Find(b);
        if (a == b) {
            return;
        }
        if (m_size[a] < m_size[b]) {
            std::swap(a, b);
        }
        m_parent[b] = a;
        m_size[a] += m_size[b];
    }

private:
    std::vector<size_t> m_parent;
    std::vector<size_t> m_size;
};

// The runs of one row: [begin, end) in the list of differing runs.
struct RowSpan {
    int32_t y;
    size_t begin;
    size_t end;
};

// Joins the runs of `row` with those of `above` (an earlier row, or the same
// one) that come within `reach` pixels of them across.
void JoinRows(const std::vector<const PixelRun*>& runs, const RowSpan& row, const RowSpan& above,
              int32_t reach, Groups* groups)
{
    // Runs of a row go left to right, so the first run above that can still reach only moves right
    // as i grows; runs ending more than reach before r.x0 are skipped for good.
    size_t first = above.begin;
    for (size_t i = row.begin; i < row.end; ++i) {
        const PixelRun& r = *runs[i];
        while (first < above.end && runs[first]->x1 - 1 + reach < r.x0) {
            ++first;
        }
        for (size_t j = first; j < above.end && runs[j]->x0 <= r.x1 - 1 + reach; ++j) {
            // When above is the same row, a run is not joined with itself.
            if (j != i) {
                groups->Join(i, j);
            }
        }
    }
}

struct Totals {
    ColorRegion region;
    double distanceSum = 0;
    double xSum = 0;
    double ySum = 0;
    double best = std::numeric_limits<double>::max();  // squared distance of the click point from the centre
    bool started = false;
};

void Add(Totals* t, const PixelRun& r)
{
    ColorRegion& g = t->region;
    const int64_t length = r.x1 - r.x0;
    if (!t->started) {
        g.left = r.x0;
        g.top = r.y;
        g.right = r.x1 - 1;
        g.bottom = r.y;
        t->started = true;
    }
    g.left = std::min(g.left, r.x0);
    g.right = std::max(g.right, r.x1 - 1);
    g.top = std::min(g.top, r.y);
    g.bottom = std::max(g.bottom, r.y);
    g.pixels += static_cast<uint64_t>(length);
    g.maxDistance = std::max(g.maxDistance, r.maxDistance);
    t->distanceSum += r.distanceSum;
    // The sum of the run's x values: x0 2 and x1 5 cover 2, 3 and 4, and (2 + 4) * 3 / 2 = 9.
    t->xSum += static_cast<double>(r.x0 + r.x1 - 1) * static_cast<double>(length) / 2.0;
    t->ySum += static_cast<double>(r.y) * static_cast<double>(length);
}

// The run's pixel nearest the region's centre, if nearer than the best so far.
void OfferClickPoint(Totals* t, const PixelRun& r)
{
    const double n = static_cast<double>(t->region.pixels);
    const double cx = t->xSum / n;
    const double cy = t->ySum / n;
    // Clamping keeps the point on one of the run's own pixels, so a ring-shaped region still gets
    // a point inside it; the strict less-than keeps the earliest run on a tie.
    const int32_t x = std::clamp(static_cast<int32_t>(std::lround(cx)), r.x0, r.x1 - 1);
    const double d = (x - cx) * (x - cx) + (r.y - cy) * (r.y - cy);
    if (d < t->best) {
        t->best = d;
        t->region.clickX = x;
        t->region.clickY = r.y;
    }
}

}  // namespace

std::vector<ColorRegion> GroupRuns(const std::vector<PixelRun>& all, int32_t gap, uint64_t minPixels)
{
    std::vector<const PixelRun*> runs;
    for (const PixelRun& r : all) {
        if (r.kind == RunKind::kDifferent) {
            runs.push_back(&r);
        }
    }
    std::vector<RowSpan> rows;
    for (size_t i = 0; i < runs.size(); ++i) {
        if (rows.empty() || rows.back().y != runs[i]->y) {
            rows.push_back(RowSpan{runs[i]->y, i, i});
        }
        rows.back().end = i + 1;
    }
    // A gap of 0 gives reach 1, so touching pixels join, diagonals included; each unchanged pixel
    // allowed between them adds one.
    const int32_t reach = std::max(0, gap) + 1;
    Groups groups(runs.size());
    for (size_t k = 0; k < rows.size(); ++k) {
        // j counts down from k itself, so runs in the same row join too; it stops at the first row
        // more than reach above, since rows rise in y.
        for (size_t j = k + 1; j-- > 0 && rows[k].y - rows[j].y <= reach;) {
            JoinRows(runs, rows[k], rows[j], reach, &groups);
        }
    }
    // One slot per run, but only roots receive Add calls, so the slots that never started are
    // dropped below.
    std::vector<Totals> totals(runs.size());
    for (size_t i = 0; i < runs.size(); ++i) {
        Add(&totals[groups.Find(i)], *runs[i]);
    }
    // A second pass, because the centre is only known once every run of the group has been summed.
    for (size_t i = 0; i < runs.size(); ++i) {
        OfferClickPoint(&totals[groups.Find(i)], *runs[i]);
    }
    std::vector<ColorRegion> regions;
    for (Totals& t : totals) {
        // A minPixels of 0 keeps every group.
        if (t.started && t.region.pixels >= minPixels) {
            t.region.meanDistance = static_cast<float>(t.distanceSum / static_cast<double>(t.region.pixels));
            regions.push_back(t.region);
        }
    }
    SortColorRegions(&regions);
    return regions;
}

std::vector<ColorRegion> SizeRegions(int32_t leftWidth, int32_t leftHeight, int32_t rightWidth,
                                     int32_t rightHeight)
{
    std::vector<ColorRegion> regions;
    auto add = [&](RegionKind kind, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        // An empty side, as with equal widths or equal heights, adds nothing.
        if (x0 >= x1 || y0 >= y1) {
            return;
        }
        ColorRegion r;
        r.kind = kind;
        r.left = x0;
        r.top = y0;
        r.right = x1 - 1;
        r.bottom = y1 - 1;
        r.pixels = static_cast<uint64_t>(x1 - x0) * static_cast<uint64_t>(y1 - y0);
        // The middle pixel, rounded down: columns 80 to 99 give 89.
        r.clickX = x0 + (x1 - x0 - 1) / 2;
        r.clickY = y0 + (y1 - y0 - 1) / 2;
        r.maxDistance = r.meanDistance = 1;
        regions.push_back(r);
    };
    const int32_t commonWidth = std::min(leftWidth, rightWidth);
    const int32_t commonHeight = std::min(leftHeight, rightHeight);
    // The columns beyond the narrower picture, all the way down the wider one.
    if (leftWidth > rightWidth) {
        // Left 100x50 and right 80x70 give columns 80 to 99 of rows 0 to 49 as only-left.
        add(RegionKind::kOnlyLeft, commonWidth, 0, leftWidth, leftHeight);
    } else {
        add(RegionKind::kOnlyRight, commonWidth, 0, rightWidth, rightHeight);
    }
    // The rows below the shorter picture, as far across as the common columns.
    if (leftHeight > rightHeight) {
        add(RegionKind::kOnlyLeft, 0, commonHeight, commonWidth, leftHeight);
    } else {
        // The rows stop at the common width, so the two parts never overlap; in that example, rows
        // 50 to 69 of columns 0 to 79 are only-right.
        add(RegionKind::kOnlyRight, 0, commonHeight, commonWidth, rightHeight);
    }
    return regions;
}

void SortColorRegions(std::vector<ColorRegion>* regions)
{
    // The sort is stable, so regions equal in size, top and left keep the order they came in.
    std::stable_sort(regions->begin(), regions->end(), [](const ColorRegion& a, const ColorRegion& b) {
        if (a.pixels != b.pixels) {
            return a.pixels > b.pixels;
        }
        return a.top != b.top ? a.top < b.top : a.left < b.left;
    });
}

const char* RegionKindName(RegionKind kind)
{
    switch (kind) {
    case RegionKind::kOnlyLeft:
        return "only-left";
    case RegionKind::kOnlyRight:
        return "only-right";
    // Every other kind, kChanged among them, reads as changed.
    default:
        return "changed";
    }
}
