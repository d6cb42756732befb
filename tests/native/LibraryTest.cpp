// The library through its C interface where C++ is handier: the two
// pictures of a pair read at once (taking turns where they compress
// badly), and the same answers on any number of threads.
#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <string>
#include <vector>

#include "tests/native/DiffCommand.h"
#include "vellaro-diff/api/vellaro_diff.h"
#include "vellaro-diff/io/PngWriter.h"
#include "vellaro-diff/io/Threads.h"

namespace {

class Library : public DiffCommandTest {
protected:
    // A picture of random noise (its PNG is about as large as its pixels),
    // with a block that differs in the right one.
    Picture Noise(int32_t width, int32_t height, bool right)
    {
        Picture p = NewPicture(width, height);
        uint32_t seed = 99;
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                seed = seed * 1664525u + 1013904223u;
                uint8_t* d = p.Pixel(x, y);
                d[0] = static_cast<uint8_t>(seed >> 24);
                d[1] = static_cast<uint8_t>(seed >> 16);
                d[2] = static_cast<uint8_t>(seed >> 8);
                d[3] = 255;
                if (right && x >= 40 && x < 60 && y >= 30 && y < 40) {
                    d[0] = static_cast<uint8_t>(255 - d[0]);
                }
            }
        }
        return p;
    }

    struct Outcome {
        int status;
        uint64_t different;
        std::vector<uint8_t> diff;
    };
    Outcome Compare(const std::string& left, const std::string& right, int threads)
    {
        vd_options o;
        vd_default_options(&o);
        o.threads = threads;
        o.include_anti_aliased = 1;
        o.diff_format = VD_FORMAT_PNG;
        vd_result* r = vd_compare_files(left.c_str(), right.c_str(), &o);
        EXPECT_NE(r, nullptr);
        Outcome out{r->status, r->different_pixels,
                    std::vector<uint8_t>(r->diff.data, r->diff.data + r->diff.size)};
        vd_free_result(r);
        return out;
    }
};

TEST_F(Library, PairsReadAtOnceGiveTheSameAnswersAsOneAtATime)
{
    // Noise compresses badly, so the two pictures take turns at inflating;
    // a BMP on the left takes no turn and still lets the right one go.
    const std::string left = Save("left.png", Noise(300, 200, false));
    const std::string right = Save("right.png", Noise(300, 200, true));
    const std::string leftBmp = Save("left.bmp", Noise(300, 200, false));
    for (const std::string& l : {left, leftBmp}) {
        const Outcome together = Compare(l, right, 2);
        const Outcome alone = Compare(l, right, 1);
        EXPECT_EQ(together.status, VD_DIFFERENT) << l;
        EXPECT_EQ(together.different, alone.different) << l;
        EXPECT_GT(together.different, 150u) << l;
        EXPECT_TRUE(together.diff == alone.diff) << l << ": the difference picture depends on the threads";
    }
    // A broken left picture: the right one does not wait for it for ever.
    const std::string broken =
        Save("broken.png", std::vector<uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'});
    vd_options o;
    vd_default_options(&o);
    o.threads = 2;
    vd_result* r = vd_compare_files(broken.c_str(), right.c_str(), &o);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->status, VD_TROUBLE);
    EXPECT_EQ(r->trouble_input, VD_INPUT_LEFT);
    vd_free_result(r);
}

// Running out of memory on a thread of its own is thrown on the caller's,
// where the library answers it, once every thread has ended: never the end
// of the process.
TEST(Threads, WhatWorkThrowsOnAnyThreadReachesTheCaller)
{
    for (int thrower = 0; thrower < 4; ++thrower) {
        std::atomic<int> turn{0};
        std::atomic<int> finished{0};
        bool caught = false;
        try {
            RunOnThreads(4, [&] {
                if (turn++ == thrower) {
                    throw std::bad_alloc();
                }
                finished++;
            });
        } catch (const std::bad_alloc&) {
            caught = true;
        }
        EXPECT_TRUE(caught) << thrower;
        EXPECT_EQ(finished, 3) << thrower;
    }
    for (const bool secondThrows : {false, true}) {
        bool caught = false;
        int done = 0;
        try {
            BothAtOnce(
                true,
                [&] {
                    if (!secondThrows) {
                        throw std::bad_alloc();
                    }
                },
                [&] {
                    if (secondThrows) {
                        throw std::bad_alloc();
                    }
                    done = 1;
                });
        } catch (const std::bad_alloc&) {
            caught = true;
        }
        EXPECT_TRUE(caught) << secondThrows;
        EXPECT_EQ(done, secondThrows ? 0 : 1) << secondThrows;
    }
}

}  // namespace
