#include "analysis/LumaRows.h"

#include "analysis/CpuFeatures.h"
#include "analysis/Luma.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VELLARO_HAVE_X86 1
// GCC does not keep 32-byte stack alignment for spilled 256-bit values on
// Windows targets, so the 256-bit form is left to the other systems there.
#if !defined(_WIN32)
#define VELLARO_HAVE_AVX2 1
#endif
#endif

void LumaRowScalar(const uint8_t* bgr, int32_t count, uint8_t* out)
{
    for (int32_t x = 0; x < count; ++x, bgr += 3) {
        out[x] = Luma(bgr[0], bgr[1], bgr[2]);
    }
}

#ifdef VELLARO_HAVE_X86

namespace {

// Four pixels whose 12 bytes start the register: n = 299 r + 587 g + 114 b + 500
// in four 32-bit lanes, from 16-bit products summed in pairs.
__attribute__((target("ssse3"))) inline __m128i ScaledSum(__m128i bytes)
{
    const __m128i redGreen =
        _mm_setr_epi8(2, -128, 1, -128, 5, -128, 4, -128, 8, -128, 7, -128, 11, -128, 10, -128);
    const __m128i blueOne =
        _mm_setr_epi8(0, -128, -128, -128, 3, -128, -128, -128, 6, -128, -128, -128, 9, -128, -128, -128);
    const __m128i weightsRG = _mm_setr_epi16(299, 587, 299, 587, 299, 587, 299, 587);
    const __m128i weightsB = _mm_setr_epi16(114, 0, 114, 0, 114, 0, 114, 0);
    const __m128i rg = _mm_madd_epi16(_mm_shuffle_epi8(bytes, redGreen), weightsRG);
    const __m128i b = _mm_madd_epi16(_mm_shuffle_epi8(bytes, blueOne), weightsB);
    return _mm_add_epi32(_mm_add_epi32(rg, b), _mm_set1_epi32(500));
}

// Eight pixels from two registers of four sums n = 299 r + 587 g + 114 b + 500
// (n < 2^18): the luminance floor(n / 1000) as bytes, and a bit mask of the
// pixels whose division is exact (their luminance ends in .5, where the
// double formula decides). floor(n / 1000) = floor(floor(n / 8) / 125), and
// floor(m / 125) = (m * 33555) >> 22 exactly for every m < 2^15.
__attribute__((target("ssse3"))) inline __m128i Quotients(__m128i n0, __m128i n1, int* exactMask)
{
    const __m128i m = _mm_packs_epi32(_mm_srli_epi32(n0, 3), _mm_srli_epi32(n1, 3));
    const __m128i q = _mm_srli_epi16(_mm_mulhi_epu16(m, _mm_set1_epi16(static_cast<short>(33555))), 6);
    const __m128i rest = _mm_sub_epi16(m, _mm_mullo_epi16(q, _mm_set1_epi16(125)));
    const __m128i low =
        _mm_packs_epi32(_mm_and_si128(n0, _mm_set1_epi32(7)), _mm_and_si128(n1, _mm_set1_epi32(7)));
    const __m128i exact = _mm_cmpeq_epi16(_mm_or_si128(rest, low), _mm_setzero_si128());
    *exactMask = _mm_movemask_epi8(_mm_packs_epi16(exact, exact)) & 0xFF;
    return _mm_packus_epi16(q, q);
}

__attribute__((target("ssse3"))) void LumaRowSsse3(const uint8_t* bgr, int32_t count, uint8_t* out)
{
    int32_t x = 0;
    for (; x + 8 <= count; x += 8) {
        const uint8_t* p = bgr + 3 * x;
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));       // bytes 0..15
        const __m128i hi = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 16));  // bytes 16..23
        const __m128i second = _mm_alignr_epi8(hi, lo, 12);                            // bytes 12..27
        int halves = 0;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x),
                         Quotients(ScaledSum(lo), ScaledSum(second), &halves));
        if (halves != 0) {
            for (int i = 0; i < 8; ++i) {
                if (halves & (1 << i)) {
                    const uint8_t* px = p + 3 * i;
                    out[x + i] = LumaReference(px[0], px[1], px[2]);
                }
            }
        }
    }
    LumaRowScalar(bgr + 3 * x, count - x, out + x);
}

#ifdef VELLARO_HAVE_AVX2

// Sixteen pixels at a time with 256-bit registers: the same arithmetic, each
// 128-bit lane carrying four pixels per register.
__attribute__((target("avx2"))) inline __m256i ScaledSum256(__m256i bytes)
{
    const __m256i redGreen =
        _mm256_setr_epi8(2, -128, 1, -128, 5, -128, 4, -128, 8, -128, 7, -128, 11, -128, 10, -128, 2, -128, 1,
                         -128, 5, -128, 4, -128, 8, -128, 7, -128, 11, -128, 10, -128);
    const __m256i blue =
        _mm256_setr_epi8(0, -128, -128, -128, 3, -128, -128, -128, 6, -128, -128, -128, 9, -128, -128, -128,
                         0, -128, -128, -128, 3, -128, -128, -128, 6, -128, -128, -128, 9, -128, -128, -128);
    const __m256i weightsRG =
        _mm256_setr_epi16(299, 587, 299, 587, 299, 587, 299, 587, 299, 587, 299, 587, 299, 587, 299, 587);
    const __m256i weightsB =
        _mm256_setr_epi16(114, 0, 114, 0, 114, 0, 114, 0, 114, 0, 114, 0, 114, 0, 114, 0);
    const __m256i rg = _mm256_madd_epi16(_mm256_shuffle_epi8(bytes, redGreen), weightsRG);
    const __m256i b = _mm256_madd_epi16(_mm256_shuffle_epi8(bytes, blue), weightsB);
    return _mm256_add_epi32(_mm256_add_epi32(rg, b), _mm256_set1_epi32(500));
}

// Eight pixels (four from each 12 bytes) in one register: [p, p + 12).
__attribute__((target("avx2"))) inline __m256i EightPixels(const uint8_t* p)
{
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hi = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 16));
    return _mm256_set_m128i(_mm_alignr_epi8(hi, lo, 12), lo);
}

__attribute__((target("avx2"))) void LumaRowAvx2(const uint8_t* bgr, int32_t count, uint8_t* out)
{
    int32_t x = 0;
    for (; x + 16 <= count; x += 16) {
        const uint8_t* p = bgr + 3 * x;
        const __m256i n0 = ScaledSum256(EightPixels(p));       // pixels 0-3 | 4-7
        const __m256i n1 = ScaledSum256(EightPixels(p + 24));  // pixels 8-11 | 12-15
        // Lanes hold pixels 0-3, 8-11 | 4-7, 12-15 after packing.
        const __m256i m = _mm256_packs_epi32(_mm256_srli_epi32(n0, 3), _mm256_srli_epi32(n1, 3));
        const __m256i q =
            _mm256_srli_epi16(_mm256_mulhi_epu16(m, _mm256_set1_epi16(static_cast<short>(33555))), 6);
        const __m256i rest = _mm256_sub_epi16(m, _mm256_mullo_epi16(q, _mm256_set1_epi16(125)));
        const __m256i low = _mm256_packs_epi32(_mm256_and_si256(n0, _mm256_set1_epi32(7)),
                                               _mm256_and_si256(n1, _mm256_set1_epi32(7)));
        const __m256i exact = _mm256_cmpeq_epi16(_mm256_or_si256(rest, low), _mm256_setzero_si256());
        const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(q, q), 0x08);
        const __m128i ordered = _mm_shuffle_epi32(_mm256_castsi256_si128(bytes), _MM_SHUFFLE(3, 1, 2, 0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), ordered);
        if (_mm256_movemask_epi8(exact) != 0) {
            // A luminance ending in .5 somewhere in these sixteen: rare.
            LumaRowScalar(p, 16, out + x);
        }
    }
    LumaRowSsse3(bgr + 3 * x, count - x, out + x);
}

bool HaveAvx2()
{
    return CpuHasAvx2();
}

#else

bool HaveAvx2()
{
    return false;
}

void LumaRowAvx2(const uint8_t* bgr, int32_t count, uint8_t* out)
{
    LumaRowSsse3(bgr, count, out);
}

#endif

}  // namespace

bool LumaPathAvailable(LumaPath path)
{
    switch (path) {
    case LumaPath::kScalar:
        return true;
    case LumaPath::kSsse3:
        return CpuHasSsse3();
    case LumaPath::kAvx2:
        return HaveAvx2();
    }
    return false;
}

void LumaRowUsing(LumaPath path, const uint8_t* bgr, int32_t count, uint8_t* out)
{
    if (path == LumaPath::kAvx2 && HaveAvx2()) {
        LumaRowAvx2(bgr, count, out);
    } else if (path != LumaPath::kScalar && CpuHasSsse3()) {
        LumaRowSsse3(bgr, count, out);
    } else {
        LumaRowScalar(bgr, count, out);
    }
}

#else

bool LumaPathAvailable(LumaPath path)
{
    return path == LumaPath::kScalar;
}

void LumaRowUsing(LumaPath, const uint8_t* bgr, int32_t count, uint8_t* out)
{
    LumaRowScalar(bgr, count, out);
}

#endif

void LumaRow(const uint8_t* bgr, int32_t count, uint8_t* out)
{
    LumaRowUsing(LumaPath::kAvx2, bgr, count, out);
}
