#include "analysis/DifferenceMarks.h"

#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Widest plane whose column sums fit the buffer on the stack; wider planes
// take the nine-sum path.
constexpr int32_t kMaxColumnBuffer = 4096;

// The raw marks: left[k] = 0 where left is strictly brighter, else 255; right
// all 255, ready for the vote.
void RawMarks(uint8_t* left, uint8_t* right, size_t count)
{
    size_t k = 0;
#if defined(__SSE2__)
    for (; k + 16 <= count; k += 16) {
        const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(left + k));
        const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(right + k));
        // max(l, r) == r exactly where l <= r: those keep 255.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(left + k), _mm_cmpeq_epi8(_mm_max_epu8(l, r), r));
    }
#endif
    for (; k < count; ++k) {
        left[k] = left[k] > right[k] ? kMarked : kUnmarked;
    }
    std::memset(right, kUnmarked, count);
}

// The vote for one row, the plain way: 0 where the nine marks sum below 1485
// (at least four of them are 0).
void VoteRowDirect(const uint8_t* above, const uint8_t* here, const uint8_t* below, uint8_t* out, size_t w)
{
    for (size_t x = 1; x + 1 < w; ++x) {
        const unsigned sum = 0u + above[x - 1] + above[x] + above[x + 1] + here[x - 1] + here[x] +
                             here[x + 1] + below[x - 1] + below[x] + below[x + 1];
        out[x] = sum < 1485u ? kMarked : kUnmarked;
    }
}

// The same with column sums: ones[x] counts the unmarked (255) pixels among
// the three rows in column x; a pixel stays unmarked when six or more of its
// nine neighbours are.
void VoteRowColumns(const uint8_t* above, const uint8_t* here, const uint8_t* below, uint8_t* out, size_t w,
                    uint8_t* ones)
{
    size_t x = 0;
#if defined(__SSE2__)
    const __m128i one = _mm_set1_epi8(1);
    for (; x + 16 <= w; x += 16) {
        const __m128i a = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(above + x)), one);
        const __m128i b = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(here + x)), one);
        const __m128i c = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(below + x)), one);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(ones + x), _mm_add_epi8(_mm_add_epi8(a, b), c));
    }
#endif
    for (; x < w; ++x) {
        ones[x] = static_cast<uint8_t>((above[x] & 1) + (here[x] & 1) + (below[x] & 1));
    }
    x = 1;
#if defined(__SSE2__)
    const __m128i five = _mm_set1_epi8(5);
    for (; x + 17 <= w; x += 16) {
        const __m128i left = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ones + x - 1));
        const __m128i mid = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ones + x));
        const __m128i right = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ones + x + 1));
        const __m128i sum = _mm_add_epi8(_mm_add_epi8(left, mid), right);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_cmpgt_epi8(sum, five));
    }
#endif
    for (; x + 1 < w; ++x) {
        out[x] = ones[x - 1] + ones[x] + ones[x + 1] > 5 ? kUnmarked : kMarked;
    }
}

}  // namespace

void MarkDifferences(uint8_t* leftPlane, uint8_t* rightPlane, int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0) {
        return;
    }
    const size_t w = static_cast<size_t>(width);
    RawMarks(leftPlane, rightPlane, w * static_cast<size_t>(height));

    // The vote reads only the MarkImage and writes only the DiffMap, whose
    // frame keeps the 255 of the raw marks.
    uint8_t ones[kMaxColumnBuffer];
    for (int32_t r = 1; r + 1 < height; ++r) {
        const uint8_t* above = leftPlane + static_cast<size_t>(r - 1) * w;
        const uint8_t* here = above + w;
        const uint8_t* below = here + w;
        uint8_t* out = rightPlane + static_cast<size_t>(r) * w;
        if (width <= kMaxColumnBuffer) {
            VoteRowColumns(above, here, below, out, w, ones);
        } else {
            VoteRowDirect(above, here, below, out, w);
        }
    }
}
