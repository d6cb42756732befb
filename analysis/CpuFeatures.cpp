#include "analysis/CpuFeatures.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>

namespace {

struct Features {
    bool ssse3 = false;
    bool sse41 = false;
    bool avx2 = false;
};

Features Ask()
{
    Features f;
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d)) {
        return f;
    }
    f.ssse3 = (c & bit_SSSE3) != 0;
    f.sse41 = (c & bit_SSE4_1) != 0;
    if ((c & bit_OSXSAVE) == 0 || (c & bit_AVX) == 0) {
        return f;
    }
    // XCR0: the system saves the SSE and the AVX registers.
    unsigned low = 0, high = 0;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    f.avx2 = (low & 6u) == 6u && __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & bit_AVX2) != 0;
    return f;
}

const Features& Asked()
{
    static const Features features = Ask();
    return features;
}

}  // namespace

bool CpuHasSsse3()
{
    return Asked().ssse3;
}

bool CpuHasSse41()
{
    return Asked().sse41;
}

bool CpuHasAvx2()
{
    return Asked().avx2;
}

#else

bool CpuHasSsse3()
{
    return false;
}

bool CpuHasSse41()
{
    return false;
}

bool CpuHasAvx2()
{
    return false;
}

#endif
