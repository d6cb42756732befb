/*
 * Runs the colour rule's pixel comparison and assembles its result. CompareRows splits a range of
 * rows into thread bands. CompareBand walks each row, jumping from one differing byte to the next
 * with FirstDifference. It skips excluded pixels, measures the YIQ distance against the squared
 * threshold, tells anti-aliasing apart, and gathers adjacent pixels of one kind into runs. Each
 * band fills its own ColorComparison, and these are appended in band order, so runs stay top row
 * first. ColorResultOf then adds the compared pixel count, the grouped and one-sided regions, and
 * any row and column lists.
 */
#include "vellaro-diff/compare/ColorRule.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "vellaro-diff/compare/Bands.h"
#include "vellaro-diff/compare/ColorDistance.h"
#include "vellaro-diff/compare/DiffLines.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace {

using yiq::kMaxDistanceSquared;

// Where the first byte that differs is, or n when none does. Most rows of
// two screenshots are the same, so this runs at the speed of memory.
size_t FirstDifference(const uint8_t* a, const uint8_t* b, size_t n)
{
    size_t i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= n; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        // cmpeq sets 0xFF in each equal byte and movemask packs one bit per byte, so the lowest
        // zero bit of same marks the first differing byte.
        const unsigned same = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y)));
        if (same != 0xFFFF) {
            return i + static_cast<size_t>(__builtin_ctz(~same));
        }
    }
#elif defined(__wasm_simd128__)
    for (; i + 16 <= n; i += 16) {
        if (!wasm_i8x16_all_true(wasm_i8x16_eq(wasm_v128_load(a + i), wasm_v128_load(b + i)))) {
            // Leaves finding the exact byte to the loop below.
            break;
        }
    }
#else
    // Eight bytes at a time where the processor has no SSE2.
    for (; i + 8 <= n; i += 8) {
        uint64_t x, y;
        // memcpy reads the eight bytes from any alignment.
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y) {
            break;
        }
    }
#endif
    // Finishes a tail shorter than a block and, after a break, finds the differing byte within
    // that block.
    for (; i < n; ++i) {
        if (a[i] != b[i]) {
            return i;
        }
    }
    return n;
}

// Where the pictures are compared: everywhere but the ignored rectangles and,
// with a mask, only where the mask is not black or fully transparent.
class Exclusions {
public:
    Exclusions(const std::vector<IgnoredRect>& ignored, const Picture* mask)
        : m_ignored(ignored), m_mask(mask)
    {
    }
    bool Empty() const { return m_ignored.empty() && m_mask == nullptr; }
    const std::vector<IgnoredRect>& Ignored() const { return m_ignored; }
    bool Masked(int32_t x, int32_t y) const
    {
        // Outside the mask's extent a pixel is compared.
        if (m_mask == nullptr || x >= m_mask->width || y >= m_mask->height) {
            return false;
        }
        const uint8_t* m = m_mask->Pixel(x, y);
        // Black in all three colour channels, whatever its alpha, or an alpha of 0 excludes the
        // pixel.
        return (m[0] == 0 && m[1] == 0 && m[2] == 0) || m[3] == 0;
    }
    bool HasMask() const { return m_mask != nullptr; }

private:
    // Held by reference, so the ignored list must outlive this object.
    const std::vector<IgnoredRect>& m_ignored;
    const Picture* m_mask;
};

// The part of one row that is not excluded, pixel by pixel.
class RowExclusions {
public:
    RowExclusions(const Exclusions& exclusions, int32_t y, int32_t width) : m_exclusions(exclusions), m_y(y)
    {
        for (const IgnoredRect& r : exclusions.Ignored()) {
            if (y >= r.y && y - r.y < r.height) {
                const int32_t from = std::max(0, r.x);
                // The right edge is summed in 64 bits so that a large x plus width cannot wrap;
                // spans are clipped to [0, width).
                const int32_t to = static_cast<int32_t>(std::min<int64_t>(width, int64_t{r.x} + r.width));
                if (from < to) {
                    m_spans.emplace_back(from, to);
                }
            }
        }
    }
    bool Excluded(int32_t x) const
    {
        for (const auto& s : m_spans) {
            if (x >= s.first && x < s.second) {
                return true;
            }
        }
        // Spans are checked before the mask, so a pixel in both is excluded once.
        return m_exclusions.Masked(x, m_y);
    }
    // How many of the row's first `width` pixels are excluded.
    uint64_t Count(int32_t width) const
    {
        // With no mask and at most one span, the count is that span's length; otherwise pixels are
        // tested one by one, so overlapping rectangles and masked pixels are each counted once.
        if (!m_exclusions.HasMask() && m_spans.size() <= 1) {
            return m_spans.empty() ? 0 : static_cast<uint64_t>(m_spans[0].second - m_spans[0].first);
        }
        uint64_t n = 0;
        for (int32_t x = 0; x < width; ++x) {
            n += Excluded(x) ? 1 : 0;
        }
        return n;
    }

private:
    const Exclusions& m_exclusions;
    int32_t m_y;
    std::vector<std::pair<int32_t, int32_t>> m_spans;
};

// Compares rows [y0, y1) into `out`.
void CompareBand(const Picture& a, const Picture& b, const ColorSettings& settings,
                 const Exclusions& exclusions, int32_t width, int32_t height, int32_t y0, int32_t y1,
                 ColorComparison* out)
{
    const size_t bytes = static_cast<size_t>(width) * 4;
    // Squared, as the distances are: a threshold of 0.1 gives 0.01 * 35215 = 352.15.
    const double limit = settings.threshold * settings.threshold * kMaxDistanceSquared;
    for (int32_t y = y0; y < y1; ++y) {
        const uint8_t* rowA = a.Row(y);
        const uint8_t* rowB = b.Row(y);
        const RowExclusions excluded(exclusions, y, width);
        if (!exclusions.Empty()) {
            // Excluded pixels are counted for every row, whether it differs or not, because
            // comparedPixels subtracts them from the whole area.
            out->excludedPixels += excluded.Count(width);
        }
        PixelRun* open = nullptr;  // the run the next pixel may extend
        size_t at = 0;
        // FirstDifference starts at at, so adding its result gives the absolute byte offset; at
        // then moves to the next pixel's first byte, so a pixel is measured once however many of
        // its bytes differ.
        while ((at += FirstDifference(rowA + at, rowB + at, bytes - at)) < bytes) {
            const int32_t x = static_cast<int32_t>(at / 4);
            const size_t pixel = static_cast<size_t>(x) * 4;
            at = pixel + 4;
            if (excluded.Excluded(x)) {
                continue;
            }
            const double d2 =
                yiq::PixelDistanceSquared(rowA + pixel, rowB + pixel, yiq::BackdropPlace(x, y, width));
            // Only a distance strictly above the limit counts, so at threshold 0 two fully
            // transparent pixels, both seen as their backdrop, still count as equal.
            if (!(d2 > limit)) {
                continue;
            }
            // The anti-aliasing check, which reads neighbours in both pictures, runs only when
            // such pixels are to be told apart.
            const RunKind kind = !settings.includeAntiAliased &&
                                         OnlyAntiAliasing(settings.antiAliasRule, a, b, x, y, width, height)
                                     ? RunKind::kAntiAliased
                                     : RunKind::kDifferent;
            // From 0 to 1: the largest distance gives 1.
            const float distance = static_cast<float>(std::sqrt(d2 / kMaxDistanceSquared));
            if (kind == RunKind::kDifferent) {
                ++out->differentPixels;
            } else {
                ++out->antiAliasedPixels;
            }
            // A run continues only with the pixel right after its end and of its own kind; an
            // equal, excluded or below-threshold pixel leaves a gap, so the next one starts a new
            // run.
            if (open == nullptr || open->x1 != x || open->kind != kind) {
                out->runs.push_back(PixelRun{y, x, x, kind, 0, 0});
                // Taken again after each push_back, since the push can move the vector's storage.
                open = &out->runs.back();
            }
            open->x1 = x + 1;
            open->maxDistance = std::max(open->maxDistance, distance);
            open->distanceSum += distance;
        }
    }
}

}  // namespace

ColorComparison CompareRows(const Picture& left, const Picture& right, const Picture* mask,
                            const ColorSettings& settings, int32_t width, int32_t height, int32_t y0,
                            int32_t y1, int threads)
{
    const Exclusions exclusions(settings.ignored, mask);
    ColorComparison result;
    result.width = width;
    result.height = height;
    // One ColorComparison per band, so threads never write shared results; band indices follow row
    // order.
    std::vector<ColorComparison> parts(static_cast<size_t>(BandCount(y1 - y0, threads)));
    ForEachBand(y1 - y0, threads, [&](int band, int32_t from, int32_t to) {
        CompareBand(left, right, settings, exclusions, width, height, y0 + from, y0 + to, &parts[band]);
    });
    size_t runs = 0;
    for (const ColorComparison& p : parts) {
        runs += p.runs.size();
    }
    // Reserving the total keeps the appends below from reallocating.
    result.runs.reserve(runs);
    for (ColorComparison& p : parts) {
        // Appending in band order keeps runs top row first, which GroupRuns needs to gather each
        // row's runs together.
        AppendRows(&result, &p);
    }
    return result;
}

void AppendRows(ColorComparison* all, ColorComparison* rows)
{
    const PixelRun* first = rows->runs.data();  // const: copied in one go (see AppendBytes in io/Deflate.cpp)
    all->runs.insert(all->runs.end(), first, first + rows->runs.size());
    // Swapping with an empty vector frees the band's storage, which clear would keep.
    std::vector<PixelRun>().swap(rows->runs);
    all->differentPixels += rows->differentPixels;
    all->antiAliasedPixels += rows->antiAliasedPixels;
    all->excludedPixels += rows->excludedPixels;
}

double ColorResult::DifferentPercent() const
{
    // With no compared pixels, as with an empty area or one that is wholly excluded, the result is
    // 0 instead of a division by zero.
    return comparedPixels == 0 ? 0.0
                               : 100.0 * static_cast<double>(comparison.differentPixels) /
                                     static_cast<double>(comparedPixels);
}

bool ColorInputsFit(const Picture& left, const Picture& right, const Picture* mask,
                    const ColorSettings& settings, InputTrouble* trouble)
{
    if (settings.sameSize && !SameSizes(left, right, trouble)) {
        return false;
    }
    // The mask must match the left picture, whose coordinates Masked reads it by.
    if (mask != nullptr && (mask->width != left.width || mask->height != left.height)) {
        return trouble->Say(Input::kMask, TroubleKind::kBadArgument,
                            "mask size " + SizeText(mask->width, mask->height) +
                                " differs from the left picture's " + SizeText(left.width, left.height));
    }
    return true;
}

ColorResult CompareColors(const Picture& left, const Picture& right, const Picture* mask,
                          const ColorSettings& settings, int threads)
{
    const int32_t width = std::min(left.width, right.width);
    const int32_t height = std::min(left.height, right.height);
    // Rows 0 to height of the common area in one call; CompareColorBands feeds the same
    // CompareRows one band at a time.
    return ColorResultOf(PictureSizes{left.width, left.height, right.width, right.height},
                         CompareRows(left, right, mask, settings, width, height, 0, height, threads),
                         settings);
}

ColorResult ColorResultOf(const PictureSizes& sizes, ColorComparison comparison,
                          const ColorSettings& settings)
{
    ColorResult result;
    result.leftWidth = sizes.leftWidth;
    result.leftHeight = sizes.leftHeight;
    result.rightWidth = sizes.rightWidth;
    result.rightHeight = sizes.rightHeight;
    result.comparison = std::move(comparison);
    const ColorComparison& c = result.comparison;
    // The common area less the exclusions: 100x50 with 200 pixels excluded gives 4800.
    result.comparedPixels =
        static_cast<uint64_t>(c.width) * static_cast<uint64_t>(c.height) - c.excludedPixels;
    result.regions = GroupRuns(c.runs, settings.gap, settings.minPixels);
    const std::vector<ColorRegion> sides =
        SizeRegions(sizes.leftWidth, sizes.leftHeight, sizes.rightWidth, sizes.rightHeight);
    result.regions.insert(result.regions.end(), sides.begin(), sides.end());
    // Sorted again so that the one-sided parts take their place by size among the changed regions.
    SortColorRegions(&result.regions);
    if (settings.captureLines) {
        // Built from the same runs, and only when asked for.
        result.diffLines = DiffLines(c.runs, sizes);
    }
    if (settings.captureColumns) {
        result.diffColumns = DiffColumns(c.runs, sizes);
    }
    return result;
}
