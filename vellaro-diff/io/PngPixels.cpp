/*
 * Widens rows of 8-bit red, green, blue pixels to red, green, blue, alpha with alpha 255. A vector
 * loop does four pixels a step: an SSSE3 shuffle on x86 when the CPU has it, or a WebAssembly
 * swizzle. A plain loop then finishes the pixels it left.
 */
#include "vellaro-diff/io/PngPixels.h"

#include "analysis/CpuFeatures.h"

#if defined(__SSE2__)
#include <tmmintrin.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace {

#if defined(__SSE2__)
// Four pixels at a time while sixteen bytes can be read from the row (x + 6
// pixels at most): returns where it stopped.
__attribute__((target("ssse3"))) uint32_t RgbToRgbaSsse3(const uint8_t* in, uint8_t* out, uint32_t pixels)
{
    // Each three input bytes spread over four output bytes; -1 zeroes the fourth, which the OR
    // with the top byte of each 32-bit lane sets to 255.
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    uint32_t x = 0;
    // The 16-byte load reaches byte 3x+15, inside the row only while x+6 pixels exist: with 10
    // pixels it runs at x=0 and 4, leaving 8 and 9.
    for (; x + 6 <= pixels; x += 4) {
        const __m128i rgb =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 3 * static_cast<size_t>(x)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * static_cast<size_t>(x)),
                         _mm_or_si128(_mm_shuffle_epi8(rgb, spread), opaque));
    }
    return x;
}
#elif defined(__wasm_simd128__)
// The same with WebAssembly's SIMD.
uint32_t RgbToRgbaSimd128(const uint8_t* in, uint8_t* out, uint32_t pixels)
{
    const v128_t opaque = wasm_i32x4_splat(static_cast<int32_t>(0xFF000000u));
    uint32_t x = 0;
    for (; x + 6 <= pixels; x += 4) {
        const v128_t rgb = wasm_v128_load(in + 3 * static_cast<size_t>(x));
        const v128_t spread =
            wasm_i8x16_swizzle(rgb, wasm_i8x16_make(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1));
        wasm_v128_store(out + 4 * static_cast<size_t>(x), wasm_v128_or(spread, opaque));
    }
    return x;
}
#endif

}  // namespace

void RgbToRgba(const uint8_t* in, uint8_t* out, uint32_t pixels)
{
    uint32_t x = 0;
#if defined(__SSE2__)
    // Only SSE2 is promised when compiling, so the shuffle waits on this runtime check.
    if (CpuHasSsse3()) {
        x = RgbToRgbaSsse3(in, out, pixels);
    }
#elif defined(__wasm_simd128__)
    x = RgbToRgbaSimd128(in, out, pixels);
#endif
    // Starts at 0 when no vector loop ran.
    for (; x < pixels; ++x) {
        const uint8_t r = in[3 * x], g = in[3 * x + 1], b = in[3 * x + 2];
        out[4 * x] = r;
        out[4 * x + 1] = g;
        out[4 * x + 2] = b;
        out[4 * x + 3] = 255;
    }
}
