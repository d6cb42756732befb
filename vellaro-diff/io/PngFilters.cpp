#include "vellaro-diff/io/PngFilters.h"

#include <cstdlib>
#include <cstring>

#include "analysis/CpuFeatures.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#include <smmintrin.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace {

inline uint8_t PaethPredictor(int a, int b, int c)
{
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    if (pa <= pb && pa <= pc) {
        return static_cast<uint8_t>(a);
    }
    return static_cast<uint8_t>(pb <= pc ? b : c);
}

// The first `bpp` bytes have no left neighbour; every filter treats it as 0.
void UnfilterScalar(uint8_t filter, uint8_t* row, const uint8_t* prev, size_t n, size_t bpp)
{
    switch (filter) {
    case kFilterSub:
        for (size_t i = bpp; i < n; ++i) {
            row[i] = static_cast<uint8_t>(row[i] + row[i - bpp]);
        }
        break;
    case kFilterUp:
        for (size_t i = 0; i < n; ++i) {
            row[i] = static_cast<uint8_t>(row[i] + prev[i]);
        }
        break;
    case kFilterAverage:
        for (size_t i = 0; i < bpp && i < n; ++i) {
            row[i] = static_cast<uint8_t>(row[i] + (prev[i] >> 1));
        }
        for (size_t i = bpp; i < n; ++i) {
            row[i] = static_cast<uint8_t>(row[i] + ((row[i - bpp] + prev[i]) >> 1));
        }
        break;
    case kFilterPaeth:
        for (size_t i = 0; i < bpp && i < n; ++i) {
            row[i] = static_cast<uint8_t>(row[i] + prev[i]);
        }
        for (size_t i = bpp; i < n; ++i) {
            row[i] = static_cast<uint8_t>(row[i] + PaethPredictor(row[i - bpp], prev[i], prev[i - bpp]));
        }
        break;
    default:
        break;
    }
}

#if defined(__SSE2__)

// One pixel of 3 or 4 bytes in the low lanes of a register, and back. Three
// byte pixels are moved as three bytes (the next pixel is still filtered),
// put together in a general register: going through memory would stall the
// load behind the two smaller stores.
template <size_t kBpp>
inline __m128i LoadPixel(const uint8_t* p)
{
    uint32_t v = 0;
    if (kBpp == 4) {
        std::memcpy(&v, p, 4);
    } else {
        uint16_t low = 0;
        std::memcpy(&low, p, 2);
        v = low | (uint32_t{p[2]} << 16);
    }
    return _mm_cvtsi32_si128(static_cast<int>(v));
}

template <size_t kBpp>
inline void StorePixel(uint8_t* p, __m128i v)
{
    const uint32_t bits = static_cast<uint32_t>(_mm_cvtsi128_si32(v));
    if (kBpp == 4) {
        std::memcpy(p, &bits, 4);
    } else {
        const uint16_t low = static_cast<uint16_t>(bits);
        std::memcpy(p, &low, 2);
        p[2] = static_cast<uint8_t>(bits >> 16);
    }
}

// Each pixel depends on the one to its left, so these go a pixel at a time,
// all channels at once.
template <size_t kBpp>
void UnfilterSubPixels(uint8_t* row, size_t n)
{
    __m128i left = _mm_setzero_si128();
    for (size_t i = 0; i + kBpp <= n; i += kBpp) {
        left = _mm_add_epi8(LoadPixel<kBpp>(row + i), left);
        StorePixel<kBpp>(row + i, left);
    }
}

template <size_t kBpp>
void UnfilterAveragePixels(uint8_t* row, const uint8_t* prev, size_t n)
{
    const __m128i one = _mm_set1_epi8(1);
    __m128i left = _mm_setzero_si128();
    for (size_t i = 0; i + kBpp <= n; i += kBpp) {
        const __m128i up = LoadPixel<kBpp>(prev + i);
        // floor((a + b) / 2): the rounding-up average less the odd bit.
        const __m128i mean =
            _mm_sub_epi8(_mm_avg_epu8(left, up), _mm_and_si128(_mm_xor_si128(left, up), one));
        left = _mm_add_epi8(LoadPixel<kBpp>(row + i), mean);
        StorePixel<kBpp>(row + i, left);
    }
}

inline __m128i Abs16(__m128i v)
{
    return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v));
}

template <size_t kBpp>
void UnfilterPaethPixels(uint8_t* row, const uint8_t* prev, size_t n)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i a = zero;  // left, 16-bit lanes
    __m128i c = zero;  // up-left
    for (size_t i = 0; i + kBpp <= n; i += kBpp) {
        const __m128i b = _mm_unpacklo_epi8(LoadPixel<kBpp>(prev + i), zero);
        const __m128i bc = _mm_sub_epi16(b, c);
        const __m128i ac = _mm_sub_epi16(a, c);
        const __m128i pa = Abs16(bc);
        const __m128i pb = Abs16(ac);
        const __m128i pc = Abs16(_mm_add_epi16(ac, bc));
        const __m128i smallest = _mm_min_epi16(pa, _mm_min_epi16(pb, pc));
        // a when pa is smallest, else b when pb is, else c: PNG's order of ties.
        const __m128i takeA = _mm_cmpeq_epi16(pa, smallest);
        const __m128i takeB = _mm_andnot_si128(takeA, _mm_cmpeq_epi16(pb, smallest));
        const __m128i takeC = _mm_andnot_si128(_mm_or_si128(takeA, takeB), _mm_set1_epi16(-1));
        const __m128i predictor = _mm_or_si128(_mm_or_si128(_mm_and_si128(takeA, a), _mm_and_si128(takeB, b)),
                                               _mm_and_si128(takeC, c));
        const __m128i value = _mm_add_epi8(LoadPixel<kBpp>(row + i), _mm_packus_epi16(predictor, zero));
        StorePixel<kBpp>(row + i, value);
        a = _mm_unpacklo_epi8(value, zero);
        c = b;
    }
}

// The same with SSE4.1, on a shorter chain from one pixel to the next: what
// does not depend on the left pixel (b - c, |b - c|) is worked out first,
// the absolute values take one instruction, and two blends pick the
// predictor: c over b where |a - c| > |a + b - 2c|, then that over a where
// |b - c| is not the smallest.
template <size_t kBpp>
__attribute__((target("sse4.1"))) void UnfilterPaethPixelsSse41(uint8_t* row, const uint8_t* prev, size_t n)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = _mm_set1_epi16(0xFF);
    __m128i a = zero;
    __m128i c = zero;
    for (size_t i = 0; i + kBpp <= n; i += kBpp) {
        const __m128i b = _mm_cvtepu8_epi16(LoadPixel<kBpp>(prev + i));
        const __m128i filtered = _mm_cvtepu8_epi16(LoadPixel<kBpp>(row + i));
        const __m128i bc = _mm_sub_epi16(b, c);
        const __m128i pa = _mm_abs_epi16(bc);
        const __m128i ac = _mm_sub_epi16(a, c);
        const __m128i pb = _mm_abs_epi16(ac);
        const __m128i pc = _mm_abs_epi16(_mm_add_epi16(ac, bc));
        const __m128i notA = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
        const __m128i bOrC = _mm_blendv_epi8(b, c, _mm_cmpgt_epi16(pb, pc));
        const __m128i predictor = _mm_blendv_epi8(a, bOrC, notA);
        // The sum modulo 256, kept in 16-bit lanes for the next pixel.
        a = _mm_and_si128(_mm_add_epi16(filtered, predictor), low);
        StorePixel<kBpp>(row + i, _mm_packus_epi16(a, zero));
        c = b;
    }
}

template <size_t kBpp>
bool UnfilterPixels(uint8_t filter, uint8_t* row, const uint8_t* prev, size_t n)
{
    if (filter == kFilterPaeth && CpuHasSse41()) {
        UnfilterPaethPixelsSse41<kBpp>(row, prev, n);
        return true;
    }
    switch (filter) {
    case kFilterSub:
        UnfilterSubPixels<kBpp>(row, n);
        return true;
    case kFilterAverage:
        UnfilterAveragePixels<kBpp>(row, prev, n);
        return true;
    case kFilterPaeth:
        UnfilterPaethPixels<kBpp>(row, prev, n);
        return true;
    default:
        return false;
    }
}

#elif defined(__wasm_simd128__)

// The same with WebAssembly's SIMD, a pixel at a time: all channels at once
// in 16-bit lanes.
template <size_t kBpp>
inline v128_t LoadPixel(const uint8_t* p)
{
    uint32_t v = 0;
    std::memcpy(&v, p, kBpp);
    return wasm_u16x8_extend_low_u8x16(wasm_i32x4_make(static_cast<int32_t>(v), 0, 0, 0));
}

template <size_t kBpp>
inline void StorePixel(uint8_t* p, v128_t v)
{
    const uint32_t bits = static_cast<uint32_t>(wasm_i32x4_extract_lane(wasm_u8x16_narrow_i16x8(v, v), 0));
    std::memcpy(p, &bits, kBpp);
}

template <size_t kBpp>
void UnfilterSubPixels(uint8_t* row, size_t n)
{
    const v128_t low = wasm_i16x8_splat(0xFF);
    v128_t left = wasm_i16x8_splat(0);
    for (size_t i = 0; i + kBpp <= n; i += kBpp) {
        left = wasm_v128_and(wasm_i16x8_add(LoadPixel<kBpp>(row + i), left), low);
        StorePixel<kBpp>(row + i, left);
    }
}

template <size_t kBpp>
void UnfilterAveragePixels(uint8_t* row, const uint8_t* prev, size_t n)
{
    const v128_t low = wasm_i16x8_splat(0xFF);
    v128_t left = wasm_i16x8_splat(0);
    for (size_t i = 0; i + kBpp <= n; i += kBpp) {
        const v128_t mean = wasm_u16x8_shr(wasm_i16x8_add(left, LoadPixel<kBpp>(prev + i)), 1);
        left = wasm_v128_and(wasm_i16x8_add(LoadPixel<kBpp>(row + i), mean), low);
        StorePixel<kBpp>(row + i, left);
    }
}

// As the SSE4.1 version: c over b where |a - c| > |a + b - 2c|, then that
// over a where |b - c| is not the smallest.
template <size_t kBpp>
void UnfilterPaethPixels(uint8_t* row, const uint8_t* prev, size_t n)
{
    const v128_t low = wasm_i16x8_splat(0xFF);
    v128_t a = wasm_i16x8_splat(0);
    v128_t c = a;
    for (size_t i = 0; i + kBpp <= n; i += kBpp) {
        const v128_t b = LoadPixel<kBpp>(prev + i);
        const v128_t bc = wasm_i16x8_sub(b, c);
        const v128_t pa = wasm_i16x8_abs(bc);
        const v128_t ac = wasm_i16x8_sub(a, c);
        const v128_t pb = wasm_i16x8_abs(ac);
        const v128_t pc = wasm_i16x8_abs(wasm_i16x8_add(ac, bc));
        const v128_t notA = wasm_v128_or(wasm_i16x8_gt(pa, pb), wasm_i16x8_gt(pa, pc));
        const v128_t bOrC = wasm_v128_bitselect(c, b, wasm_i16x8_gt(pb, pc));
        const v128_t predictor = wasm_v128_bitselect(bOrC, a, notA);
        a = wasm_v128_and(wasm_i16x8_add(LoadPixel<kBpp>(row + i), predictor), low);
        StorePixel<kBpp>(row + i, a);
        c = b;
    }
}

template <size_t kBpp>
bool UnfilterPixels(uint8_t filter, uint8_t* row, const uint8_t* prev, size_t n)
{
    switch (filter) {
    case kFilterSub:
        UnfilterSubPixels<kBpp>(row, n);
        return true;
    case kFilterAverage:
        UnfilterAveragePixels<kBpp>(row, prev, n);
        return true;
    case kFilterPaeth:
        UnfilterPaethPixels<kBpp>(row, prev, n);
        return true;
    default:
        return false;
    }
}

#endif

}  // namespace

bool UnfilterRow(uint8_t filter, uint8_t* row, const uint8_t* previous, size_t rowBytes, size_t bpp)
{
    if (filter > kFilterPaeth) {
        return false;
    }
    if (filter == kFilterNone) {
        return true;
    }
#if defined(__SSE2__) || defined(__wasm_simd128__)
    // Rows hold whole pixels at 8 bits a channel, so n is a multiple of bpp.
    if (bpp == 4 && UnfilterPixels<4>(filter, row, previous, rowBytes)) {
        return true;
    }
    if (bpp == 3 && UnfilterPixels<3>(filter, row, previous, rowBytes)) {
        return true;
    }
#endif
    UnfilterScalar(filter, row, previous, rowBytes, bpp);
    return true;
}

void FilterRow(uint8_t filter, const uint8_t* row, const uint8_t* previous, size_t rowBytes, size_t bpp,
               uint8_t* out)
{
    for (size_t i = 0; i < rowBytes; ++i) {
        const int a = i >= bpp ? row[i - bpp] : 0;
        const int b = previous[i];
        const int c = i >= bpp ? previous[i - bpp] : 0;
        int predicted = 0;
        switch (filter) {
        case kFilterSub:
            predicted = a;
            break;
        case kFilterUp:
            predicted = b;
            break;
        case kFilterAverage:
            predicted = (a + b) >> 1;
            break;
        case kFilterPaeth:
            predicted = PaethPredictor(a, b, c);
            break;
        default:
            break;
        }
        out[i] = static_cast<uint8_t>(row[i] - predicted);
    }
}

uint8_t FilterRowAdaptive(const uint8_t* row, const uint8_t* previous, size_t rowBytes, size_t bpp,
                          uint8_t* out, uint8_t* scratch)
{
    uint64_t best = UINT64_MAX;
    uint8_t chosen = kFilterNone;
    for (uint8_t filter = kFilterNone; filter <= kFilterPaeth; ++filter) {
        FilterRow(filter, row, previous, rowBytes, bpp, scratch);
        uint64_t sum = 0;
        for (size_t i = 0; i < rowBytes; ++i) {
            sum += static_cast<uint64_t>(std::abs(static_cast<int8_t>(scratch[i])));
        }
        if (sum < best) {
            best = sum;
            chosen = filter;
            std::memcpy(out, scratch, rowBytes);
        }
    }
    return chosen;
}
