#include <gtest/gtest.h>

#include "analysis/Luma.h"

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

TEST(Luma, KnownColours)
{
    for (const LumaCase& c : kCases) {
        EXPECT_EQ(LumaReference(c.b, c.g, c.r), c.expected) << int(c.b) << "," << int(c.g) << "," << int(c.r);
        EXPECT_EQ(Luma(c.b, c.g, c.r), c.expected) << int(c.b) << "," << int(c.g) << "," << int(c.r);
    }
}

// The fast form must agree with the defining formula on every colour.
TEST(Luma, FastFormEqualsFormulaForAllColours)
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

}  // namespace
