#include "tools/vellaro-diff/ColorCompare.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "tools/vellaro-diff/AntiAliasing.h"
#include "tools/vellaro-diff/Bands.h"
#include "tools/vellaro-diff/ColorDistance.h"

#if defined(__SSE2__)
#include <emmintrin.h>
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
        const unsigned same = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y)));
        if (same != 0xFFFF) {
            return i + static_cast<size_t>(__builtin_ctz(~same));
        }
    }
#endif
    for (; i < n; ++i) {
        if (a[i] != b[i]) {
            return i;
        }
    }
    return n;
}

inline double DistanceSquared(const uint8_t* a, const uint8_t* b, int channels)
{
    double x[3], y[3];
    yiq::LaidOverWhite(a, channels, x);
    yiq::LaidOverWhite(b, channels, y);
    return yiq::DistanceSquared(x[0] - y[0], x[1] - y[1], x[2] - y[2]);
}

inline const uint8_t* PixelAt(const Raster& r, int32_t x, int32_t y)
{
    return r.Row(y) + static_cast<size_t>(x) * static_cast<size_t>(r.channels);
}

// The part of one row that is not excluded, pixel by pixel.
class RowExclusions {
public:
    RowExclusions(const Exclusions& exclusions, int32_t y, int32_t width) : m_exclusions(exclusions), m_y(y)
    {
        for (const IgnoredRect& r : exclusions.ignored) {
            if (y >= r.y && y - r.y < r.height) {
                const int32_t from = std::max(0, r.x);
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
        return m_exclusions.mask != nullptr && m_exclusions.Excluded(x, m_y);
    }
    // How many of the row's first `width` pixels are excluded.
    uint64_t Count(int32_t width) const
    {
        if (m_exclusions.mask == nullptr && m_spans.size() <= 1) {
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
void CompareBand(const Raster& a, const Raster& b, const CompareSettings& settings,
                 const Exclusions& exclusions, int32_t width, int32_t height, int32_t y0, int32_t y1,
                 Comparison* out)
{
    const int channels = a.channels;
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(channels);
    const double limit = settings.threshold * settings.threshold * kMaxDistanceSquared;
    for (int32_t y = y0; y < y1; ++y) {
        const uint8_t* rowA = a.Row(y);
        const uint8_t* rowB = b.Row(y);
        const RowExclusions excluded(exclusions, y, width);
        if (!exclusions.Empty()) {
            out->excludedPixels += excluded.Count(width);
        }
        PixelRun* open = nullptr;  // the run the next pixel may extend
        size_t at = 0;
        while ((at += FirstDifference(rowA + at, rowB + at, bytes - at)) < bytes) {
            const int32_t x = static_cast<int32_t>(at / static_cast<size_t>(channels));
            const size_t pixel = static_cast<size_t>(x) * static_cast<size_t>(channels);
            at = pixel + static_cast<size_t>(channels);
            if (excluded.Excluded(x)) {
                continue;
            }
            const double d2 = DistanceSquared(rowA + pixel, rowB + pixel, channels);
            if (!(d2 > limit)) {
                continue;
            }
            const RunKind kind = !settings.includeAntiAliased &&
                                         OnlyAntiAliasing(settings.antiAliasRule, a, b, x, y, width, height)
                                     ? RunKind::kAntiAliased
                                     : RunKind::kDifferent;
            const float distance = static_cast<float>(std::sqrt(d2 / kMaxDistanceSquared));
            if (kind == RunKind::kDifferent) {
                ++out->differentPixels;
            } else {
                ++out->antiAliasedPixels;
            }
            if (open == nullptr || open->x1 != x || open->kind != kind) {
                out->runs.push_back(PixelRun{y, x, x, kind, 0, 0});
                open = &out->runs.back();
            }
            open->x1 = x + 1;
            open->maxDistance = std::max(open->maxDistance, distance);
            open->distanceSum += distance;
        }
    }
}

}  // namespace

bool Exclusions::Excluded(int32_t x, int32_t y) const
{
    for (const IgnoredRect& r : ignored) {
        if (x >= r.x && y >= r.y && x - r.x < r.width && y - r.y < r.height) {
            return true;
        }
    }
    if (mask == nullptr || x >= mask->width || y >= mask->height) {
        return false;
    }
    // Black, or fully transparent, leaves the pixel out.
    const uint8_t* m = PixelAt(*mask, x, y);
    return (m[0] == 0 && m[1] == 0 && m[2] == 0) || (mask->channels == 4 && m[3] == 0);
}

Comparison CompareRasters(const Raster& a, const Raster& b, const CompareSettings& settings,
                          const Exclusions& exclusions, int threads)
{
    Comparison result;
    result.width = std::min(a.width, b.width);
    result.height = std::min(a.height, b.height);
    std::vector<Comparison> parts(static_cast<size_t>(BandCount(result.height, threads)));
    ForEachBand(result.height, threads, [&](int band, int32_t y0, int32_t y1) {
        CompareBand(a, b, settings, exclusions, result.width, result.height, y0, y1, &parts[band]);
    });
    size_t runs = 0;
    for (const Comparison& p : parts) {
        runs += p.runs.size();
    }
    result.runs.reserve(runs);
    for (Comparison& p : parts) {
        result.runs.insert(result.runs.end(), p.runs.begin(), p.runs.end());
        result.differentPixels += p.differentPixels;
        result.antiAliasedPixels += p.antiAliasedPixels;
        result.excludedPixels += p.excludedPixels;
    }
    return result;
}

Raster WithAlpha(const Raster& picture)
{
    if (picture.channels == 4) {
        return picture;
    }
    Raster out = PackedRaster(picture.width, picture.height, 4);
    for (int32_t y = 0; y < picture.height; ++y) {
        const uint8_t* in = picture.Row(y);
        uint8_t* o = out.Row(y);
        for (int32_t x = 0; x < picture.width; ++x, in += 3, o += 4) {
            o[0] = in[0];
            o[1] = in[1];
            o[2] = in[2];
            o[3] = 255;
        }
    }
    return out;
}
