/*
 * Checks the library end to end on two generated pages, a plain one and one with a small inked
 * block, encoded as PNG and compared in memory in both orders. Each result must match the known
 * answer exactly. The first mismatch becomes a one-line message and status 1; otherwise the
 * version is printed with status 0.
 */
#include "vellaro-diff/cli/SelfCheck.h"

#include <cstring>
#include <vector>

#include "vellaro-diff/api/vellaro_diff.h"
#include "vellaro-diff/io/PngWriter.h"

namespace {

constexpr int32_t kWidth = 64;
constexpr int32_t kHeight = 48;

// A page with a dark box; `changed` adds a 6 x 5 block of ink at (20, 10).
std::vector<uint8_t> Page(bool changed)
{
    Picture p = NewPicture(kWidth, kHeight);
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            // The box spans x 40..55 and y 20..35 on both pages, so only the ink block differs.
            const bool box = x >= 40 && x < 56 && y >= 20 && y < 36;
            const bool ink = changed && x >= 20 && x < 26 && y >= 10 && y < 15;
            // Dark 30 on light 246, with blue 3 higher (33 or 249).
            const uint8_t c = box || ink ? 30 : 246;
            uint8_t* px = p.Pixel(x, y);
            px[0] = c;
            px[1] = c;
            px[2] = static_cast<uint8_t>(c + 3);
            px[3] = 255;
        }
    }
    std::vector<uint8_t> png;
    EncodePng(p, &png);
    return png;
}

// The known answer, from either side: 30 pixels in one region, its box.
const char* Wrong(const vd_result* r)
{
    if (r == nullptr) {
        return "no result (out of memory)";
    }
    if (r->status != VD_DIFFERENT) {
        return r->status == VD_TROUBLE ? r->problem : "the pair was found the same";
    }
    // The ink block is 6 x 5 = 30 pixels at x 20..25, y 10..14, so in either order it must be one
    // region with inclusive bounds (20, 10)-(25, 14).
    if (r->different_pixels != 30 || r->region_count != 1) {
        return "not 30 pixels in one region";
    }
    const vd_region& g = r->regions[0];
    if (g.left != 20 || g.top != 10 || g.right != 25 || g.bottom != 14 || g.pixels != 30) {
        return "the region is not at (20, 10)-(25, 14)";
    }
    // The trailing comma keeps a count such as 300 from matching.
    if (r->json == nullptr || std::strstr(r->json, "\"differentPixels\":30,") == nullptr) {
        return "the JSON says otherwise";
    }
    // A PNG begins with an 8-byte signature; at least 8 bytes are required and the first 4
    // compared.
    if (r->diff.data == nullptr || r->diff.size < 8 || std::memcmp(r->diff.data, "\x89PNG", 4) != 0) {
        return "no difference picture";
    }
    return nullptr;
}

}  // namespace

int RunSelfCheck(std::string* out)
{
    const std::vector<uint8_t> plain = Page(false);
    const std::vector<uint8_t> inked = Page(true);
    vd_options options;
    vd_default_options(&options);
    // A PNG difference picture is asked for so Wrong can check it.
    options.diff_format = VD_FORMAT_PNG;
    for (int turn = 0; turn < 2; ++turn) {
        // Turn 0 puts the plain page on the left, turn 1 the inked page; the answer must be the
        // same either way.
        const std::vector<uint8_t>& left = turn == 0 ? plain : inked;
        const std::vector<uint8_t>& right = turn == 0 ? inked : plain;
        vd_result* r = vd_compare_memory(left.data(), left.size(), right.data(), right.size(), &options);
        const char* wrong = Wrong(r);
        // Copied before the result is freed, since the message may point into the result.
        const std::string what = wrong == nullptr ? "" : wrong;
        vd_free_result(r);
        if (!what.empty()) {
            *out = std::string("vellaro-diff: self-check failed: ") + what + "\n";
            return 1;
        }
    }
    *out = std::string("vellaro-diff ") + vd_version() + ": self-check passed\n";
    return 0;
}
