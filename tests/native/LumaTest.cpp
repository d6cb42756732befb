#include <gtest/gtest.h>

#include <vector>

#include "analysis/Luma.h"
#include "analysis/LumaRows.h"

namespace {

struct LumaCase {
    uint8_t b, g, r;
    int expected;
};

// Includes colours whose exact luminance ends in .5, where the double formula
// rounds down (the first four) or up (the rest) depending on the terms.
const LumaCase kCases[] = {
    {0, 0, 255, 76},   {255, 255, 255, 255}, {0, 0, 0, 0},         {0, 255, 0, 150},   {255, 0, 0, 29},
    {62, 182, 2, 114}, {11, 19, 7, 14},      {104, 173, 7, 115},   {202, 217, 7, 152}, {201, 88, 70, 96},
    {186, 41, 71, 67}, {49, 239, 79, 170},   {207, 145, 113, 143},
};

TEST(Luma, KnownColors)
{
    for (const LumaCase& c : kCases) {
        EXPECT_EQ(LumaReference(c.b, c.g, c.r), c.expected) << int(c.b) << "," << int(c.g) << "," << int(c.r);
        EXPECT_EQ(Luma(c.b, c.g, c.r), c.expected) << int(c.b) << "," << int(c.g) << "," << int(c.r);
    }
}

// The fast form must agree with the defining formula on every colour.
TEST(Luma, FastFormEqualsFormulaForAllColors)
{
    long mismatches = 0;
    for (int r = 0; r < 256; ++r) {
        for (int g = 0; g < 256; ++g) {
            for (int b = 0; b < 256; ++b) {
                if (Luma(uint8_t(b), uint8_t(g), uint8_t(r)) !=
                    LumaReference(uint8_t(b), uint8_t(g), uint8_t(r))) {
                    ++mismatches;
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// Every row form on every colour, in rows of many lengths so that the
// vector bodies and their scalar tails all meet every colour somewhere.
TEST(LumaRow, EveryFormEqualsTheFormulaForAllColors)
{
    const int32_t lengths[] = {1, 7, 8, 9, 15, 16, 17, 31, 381, 1000};
    for (LumaPath path : {LumaPath::kScalar, LumaPath::kSsse3, LumaPath::kAvx2}) {
        if (!LumaPathAvailable(path)) {
            continue;
        }
        std::vector<uint8_t> bgr;
        std::vector<uint8_t> out;
        long mismatches = 0;
        uint32_t color = 0;
        size_t which = 0;
        while (color < (1u << 24)) {
            const int32_t n = lengths[which++ % (sizeof(lengths) / sizeof(lengths[0]))];
            bgr.assign(static_cast<size_t>(n) * 3 + 5, 0xCD);  // a few bytes past the row: never used
            out.assign(static_cast<size_t>(n) + 1, 0xEE);
            for (int32_t i = 0; i < n; ++i) {
                const uint32_t c = (color + static_cast<uint32_t>(i)) & 0xFFFFFF;
                bgr[3 * i] = static_cast<uint8_t>(c);
                bgr[3 * i + 1] = static_cast<uint8_t>(c >> 8);
                bgr[3 * i + 2] = static_cast<uint8_t>(c >> 16);
            }
            LumaRowUsing(path, bgr.data(), n, out.data());
            for (int32_t i = 0; i < n; ++i) {
                mismatches += out[i] != LumaReference(bgr[3 * i], bgr[3 * i + 1], bgr[3 * i + 2]);
            }
            EXPECT_EQ(out[n], 0xEE) << "wrote past the row";
            color += static_cast<uint32_t>(n);
        }
        EXPECT_EQ(mismatches, 0) << "path " << static_cast<int>(path);
    }
}

}  // namespace
