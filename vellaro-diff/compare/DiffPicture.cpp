#include "vellaro-diff/compare/DiffPicture.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

#include "vellaro-diff/compare/Annotation.h"
#include "vellaro-diff/compare/Bands.h"
#include "vellaro-diff/compare/ColorDistance.h"

namespace {

// Palette: a washed-out grey ramp for the pictures, the same in blue for what
// only one picture has, then the two marks and white.
constexpr int kRampSize = 64;
constexpr int kGrayRamp = 0;
constexpr int kBlueRamp = kRampSize;
constexpr uint8_t kChangedIndex = 2 * kRampSize;
constexpr uint8_t kAntiAliasedIndex = kChangedIndex + 1;
constexpr uint8_t kWhiteIndex = kChangedIndex + 2;
// The mask's background: white, and the one entry that is see-through.
constexpr uint8_t kClearIndex = kWhiteIndex + 1;
constexpr int kPaletteSize = kClearIndex + 1;

// The palette of a look: the ramps are the picture's brightness with the
// overlay's share of white over it.
void MakePalette(const DiffLook& look, uint8_t (*colors)[3])
{
    for (int i = 0; i < kRampSize; ++i) {
        const double brightness = 4 * i + 2;
        const int faded = static_cast<int>(brightness + (255 - brightness) * look.overlay + 0.5);
        const uint8_t f = static_cast<uint8_t>(faded);
        colors[kGrayRamp + i][0] = colors[kGrayRamp + i][1] = colors[kGrayRamp + i][2] = f;
        colors[kBlueRamp + i][0] = static_cast<uint8_t>(faded * 160 / 255);
        colors[kBlueRamp + i][1] = static_cast<uint8_t>(faded * 200 / 255);
        colors[kBlueRamp + i][2] = 255;
    }
    std::copy(look.changed, look.changed + 3, colors[kChangedIndex]);
    std::copy(kDiffAntiAliasedColor, kDiffAntiAliasedColor + 3, colors[kAntiAliasedIndex]);
    colors[kWhiteIndex][0] = colors[kWhiteIndex][1] = colors[kWhiteIndex][2] = 255;
    colors[kClearIndex][0] = colors[kClearIndex][1] = colors[kClearIndex][2] = 255;
}

// A pixel's brightness on the ramp, as the colour rule sees it.
inline uint8_t RampStep(const uint8_t* p)
{
    unsigned r = p[0], g = p[1], b = p[2];
    if (p[3] != 255) {
        r = yiq::OverWhiteByte(p[0], p[3]);
        g = yiq::OverWhiteByte(p[1], p[3]);
        b = yiq::OverWhiteByte(p[2], p[3]);
    }
    return static_cast<uint8_t>(((77 * r + 150 * g + 29 * b + 128) >> 8) >> 2);
}

#if defined(__SSE2__)
// Eight opaque pixels at a time, the same sums in 32-bit lanes; returns
// where it stopped (at the end, or at pixels with alpha).
int32_t RampSpanSse2(const uint8_t* in, int32_t count, int ramp, uint8_t* out)
{
    const __m128i weights = _mm_setr_epi16(77, 150, 29, 0, 77, 150, 29, 0);
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi32(128);
    const __m128i base = _mm_set1_epi16(static_cast<short>(ramp));
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    int32_t x = 0;
    for (; x + 8 <= count; x += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * static_cast<size_t>(x)));
        const __m128i b =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * static_cast<size_t>(x) + 16));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(_mm_and_si128(a, b), opaque), opaque)) !=
            0xFFFF) {
            break;
        }
        // Per pixel: (77 r + 150 g + 29 b + 128) >> 10. The multiply-add
        // leaves each pixel's sum in two lanes (red and green, blue); the
        // shuffles put the two halves of four pixels side by side.
        const __m128i loA = _mm_madd_epi16(_mm_unpacklo_epi8(a, zero), weights);
        const __m128i hiA = _mm_madd_epi16(_mm_unpackhi_epi8(a, zero), weights);
        const __m128i loB = _mm_madd_epi16(_mm_unpacklo_epi8(b, zero), weights);
        const __m128i hiB = _mm_madd_epi16(_mm_unpackhi_epi8(b, zero), weights);
        const __m128i evensA = _mm_castps_si128(
            _mm_shuffle_ps(_mm_castsi128_ps(loA), _mm_castsi128_ps(hiA), _MM_SHUFFLE(2, 0, 2, 0)));
        const __m128i oddsA = _mm_castps_si128(
            _mm_shuffle_ps(_mm_castsi128_ps(loA), _mm_castsi128_ps(hiA), _MM_SHUFFLE(3, 1, 3, 1)));
        const __m128i evensB = _mm_castps_si128(
            _mm_shuffle_ps(_mm_castsi128_ps(loB), _mm_castsi128_ps(hiB), _MM_SHUFFLE(2, 0, 2, 0)));
        const __m128i oddsB = _mm_castps_si128(
            _mm_shuffle_ps(_mm_castsi128_ps(loB), _mm_castsi128_ps(hiB), _MM_SHUFFLE(3, 1, 3, 1)));
        const __m128i stepsA = _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(evensA, oddsA), half), 10);
        const __m128i stepsB = _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(evensB, oddsB), half), 10);
        const __m128i steps = _mm_add_epi16(_mm_packs_epi32(stepsA, stepsB), base);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(steps, zero));
    }
    return x;
}
#elif defined(__wasm_simd128__)
// The same with WebAssembly's SIMD, four pixels at a time: the dot product
// of each pixel's channels and weights in 32-bit lanes.
int32_t RampSpanSimd128(const uint8_t* in, int32_t count, int ramp, uint8_t* out)
{
    const v128_t weights = wasm_i16x8_make(77, 150, 29, 0, 77, 150, 29, 0);
    const v128_t opaque = wasm_i32x4_splat(static_cast<int32_t>(0xFF000000u));
    int32_t x = 0;
    for (; x + 4 <= count; x += 4) {
        const v128_t pixels = wasm_v128_load(in + 4 * static_cast<size_t>(x));
        if (!wasm_i32x4_all_true(wasm_i32x4_eq(wasm_v128_and(pixels, opaque), opaque))) {
            break;
        }
        const v128_t lo = wasm_i32x4_dot_i16x8(wasm_u16x8_extend_low_u8x16(pixels), weights);
        const v128_t hi = wasm_i32x4_dot_i16x8(wasm_u16x8_extend_high_u8x16(pixels), weights);
        // lo: pixel 0 (red and green, blue), pixel 1 (the same); hi: pixels 2 and 3.
        const v128_t firsts = wasm_i32x4_shuffle(lo, hi, 0, 2, 4, 6);
        const v128_t seconds = wasm_i32x4_shuffle(lo, hi, 1, 3, 5, 7);
        const v128_t steps =
            wasm_u32x4_shr(wasm_i32x4_add(wasm_i32x4_add(firsts, seconds), wasm_i32x4_splat(128)), 10);
        const v128_t indices = wasm_i32x4_add(steps, wasm_i32x4_splat(ramp));
        out[x] = static_cast<uint8_t>(wasm_i32x4_extract_lane(indices, 0));
        out[x + 1] = static_cast<uint8_t>(wasm_i32x4_extract_lane(indices, 1));
        out[x + 2] = static_cast<uint8_t>(wasm_i32x4_extract_lane(indices, 2));
        out[x + 3] = static_cast<uint8_t>(wasm_i32x4_extract_lane(indices, 3));
    }
    return x;
}
#endif

// Pixels [x0, x1) of row y of `source` as indices on a ramp.
void RampSpan(const Picture& source, int32_t y, int32_t x0, int32_t x1, int ramp, uint8_t* out)
{
    int32_t x = x0;
#if defined(__SSE2__)
    while (x < x1) {
        x += RampSpanSse2(source.Pixel(x, y), x1 - x, ramp, out + x);
        if (x + 8 > x1) {
            break;
        }
        // Eight pixels with alpha among them: one at a time.
        for (const int32_t end = x + 8; x < end; ++x) {
            out[x] = static_cast<uint8_t>(ramp + RampStep(source.Pixel(x, y)));
        }
    }
#elif defined(__wasm_simd128__)
    while (x < x1) {
        x += RampSpanSimd128(source.Pixel(x, y), x1 - x, ramp, out + x);
        if (x + 4 > x1) {
            break;
        }
        for (const int32_t end = x + 4; x < end; ++x) {
            out[x] = static_cast<uint8_t>(ramp + RampStep(source.Pixel(x, y)));
        }
    }
#endif
    for (const uint8_t* in = source.Pixel(x, y); x < x1; ++x, in += 4) {
        out[x] = static_cast<uint8_t>(ramp + RampStep(in));
    }
}

// Rows [y0, y1): grey where both pictures are, blue where one is, white
// elsewhere. Row y is at `rows` + (y - top) rows; the pictures may be bands
// of pictures `sizes` tells the heights of.
void BackgroundRows(const Picture& left, const Picture& right, const PictureSizes& sizes, int32_t width,
                    int32_t y0, int32_t y1, uint8_t* rows, int32_t top)
{
    const size_t stride = static_cast<size_t>(width) + 1;
    for (int32_t y = y0; y < y1; ++y) {
        uint8_t* row = rows + static_cast<size_t>(y - top) * stride;
        row[0] = 0;  // no row filter
        uint8_t* pixels = row + 1;
        const bool inLeft = y < sizes.leftHeight;
        const bool inRight = y < sizes.rightHeight;
        const int32_t common = inLeft && inRight ? std::min(left.width, right.width) : 0;
        RampSpan(left, y, 0, common, kGrayRamp, pixels);
        int32_t covered = common;
        if (inLeft) {
            RampSpan(left, y, common, left.width, kBlueRamp, pixels);
            covered = std::max(covered, left.width);
        }
        if (inRight) {
            RampSpan(right, y, common, right.width, kBlueRamp, pixels);
            covered = std::max(covered, right.width);
        }
        std::fill(pixels + covered, pixels + width, kWhiteIndex);
    }
}

// Rows [y0, y1) of the mask: see-through where both pictures are, solid
// blue where one is, white where neither is.
void MaskRows(const PictureSizes& sizes, int32_t width, int32_t y0, int32_t y1, uint8_t* rows, int32_t top)
{
    const size_t stride = static_cast<size_t>(width) + 1;
    for (int32_t y = y0; y < y1; ++y) {
        uint8_t* row = rows + static_cast<size_t>(y - top) * stride;
        row[0] = 0;  // no row filter
        uint8_t* pixels = row + 1;
        const int32_t leftWidth = y < sizes.leftHeight ? sizes.leftWidth : 0;
        const int32_t rightWidth = y < sizes.rightHeight ? sizes.rightWidth : 0;
        const int32_t common = std::min(leftWidth, rightWidth);
        const int32_t covered = std::max(leftWidth, rightWidth);
        std::fill(pixels, pixels + common, kClearIndex);
        std::fill(pixels + common, pixels + covered, kBlueRamp + kRampSize / 2);
        std::fill(pixels + covered, pixels + width, kWhiteIndex);
    }
}

// Rows [y0, y1) from the pictures, with the runs of those rows over them.
void DrawRows(const Picture& left, const Picture& right, const PictureSizes& sizes, const PixelRun* runs,
              size_t runCount, int32_t y0, int32_t y1, const DiffLook& look, uint8_t* rows, int32_t top,
              int threads)
{
    const int32_t width = std::max(sizes.leftWidth, sizes.rightWidth);
    ForEachBand(y1 - y0, threads, [&](int, int32_t from, int32_t to) {
        if (look.style == DiffStyle::kMask) {
            MaskRows(sizes, width, y0 + from, y0 + to, rows, top);
        } else {
            BackgroundRows(left, right, sizes, width, y0 + from, y0 + to, rows, top);
        }
    });
    for (size_t i = 0; i < runCount; ++i) {
        const PixelRun& r = runs[i];
        if (look.style == DiffStyle::kMask && r.kind != RunKind::kDifferent) {
            continue;  // the mask shows changes only
        }
        uint8_t* row = rows + static_cast<size_t>(r.y - top) * (static_cast<size_t>(width) + 1) + 1;
        std::fill(row + r.x0, row + r.x1, r.kind == RunKind::kDifferent ? kChangedIndex : kAntiAliasedIndex);
    }
}

}  // namespace

IndexedPicture DiffPalette(int32_t width, int32_t height, const DiffLook& look)
{
    IndexedPicture picture;
    picture.width = width;
    picture.height = height;
    MakePalette(look, picture.palette);
    picture.colors = kPaletteSize;
    picture.clear = look.style == DiffStyle::kMask ? kClearIndex : -1;
    return picture;
}

void DiffRows(const Picture& left, const Picture& right, const PictureSizes& sizes, const PixelRun* runs,
              size_t runCount, int32_t y0, int32_t y1, const DiffLook& look, uint8_t* rows, int threads)
{
    DrawRows(left, right, sizes, runs, runCount, y0, y1, look, rows, y0, threads);
}

IndexedPicture DiffPicture(const Picture& left, const Picture& right, const ColorComparison& comparison,
                           int threads, const DiffLook& look)
{
    const PictureSizes sizes{left.width, left.height, right.width, right.height};
    IndexedPicture picture =
        DiffPalette(std::max(left.width, right.width), std::max(left.height, right.height), look);
    picture.rows.resize(static_cast<size_t>(picture.height) * (static_cast<size_t>(picture.width) + 1));
    DrawRows(left, right, sizes, comparison.runs.data(), comparison.runs.size(), 0, picture.height, look,
             picture.rows.data(), 0, threads);
    return picture;
}

Picture PictureOfIndexed(const IndexedPicture& indexed, ClearPixels clear)
{
    const int seeThrough = clear == ClearPixels::kSeeThrough ? indexed.clear : -1;
    Picture p = NewPicture(indexed.width, indexed.height);
    const size_t width = static_cast<size_t>(indexed.width);
    for (int32_t y = 0; y < indexed.height; ++y) {
        const uint8_t* row = indexed.rows.data() + static_cast<size_t>(y) * (width + 1) + 1;
        uint8_t* out = p.Row(y);
        for (size_t x = 0; x < width; ++x, out += 4) {
            const uint8_t* c = indexed.palette[row[x]];
            out[0] = c[0];
            out[1] = c[1];
            out[2] = c[2];
            out[3] = row[x] == seeThrough ? 0 : 255;
        }
    }
    return p;
}

void AnnotatedRows(const std::vector<ColorRegion>& regions, int32_t height, Picture* rows)
{
    for (int32_t y = rows->top; y < rows->top + rows->height; ++y) {
        uint8_t* p = rows->Row(y);
        for (int32_t x = 0; x < rows->width; ++x, p += 4) {
            for (int c = 0; c < 3; ++c) {
                p[c] = yiq::OverWhiteByte(p[c], p[3]);
            }
            p[3] = 255;
        }
    }
    std::vector<AnnotatedBox> boxes;
    for (const ColorRegion& r : regions) {
        boxes.push_back(AnnotatedBox{r.left, r.top, r.right, r.bottom, r.clickX, r.clickY});
    }
    AnnotateBoxes(boxes, rows, height);
}

Picture AnnotatedPicture(const Picture& left, const std::vector<ColorRegion>& regions)
{
    Picture picture = NewPicture(left.width, left.height);
    for (int32_t y = 0; y < left.height; ++y) {
        std::memcpy(picture.Row(y), left.Row(y), 4 * static_cast<size_t>(left.width));
    }
    AnnotatedRows(regions, left.height, &picture);
    return picture;
}
