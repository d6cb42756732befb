/*
 * Builds the benchmark inputs from fixed seeds, so every run sees the same bytes: two captures
 * drawn through CaptureBuilder as packed DIBs, three synthetic difference maps in the plane
 * format, the DiffMap the analysis makes of a capture, and a BMP file of a capture. The maps draw
 * marks as 0 on a 255 background.
 */
#include "bench/BenchInputs.h"

#include <random>

#include "analysis/DifferenceMarks.h"
#include "analysis/PictureExtraction.h"
#include "practice/PracticeScene.h"
#include "tests/support/CaptureBuilder.h"
#include "vellaro-diff/io/PictureFile.h"

namespace {

const PictureLayout& L = kGameLayout;

BenchCapture FromBuilder(const std::string& name, const CaptureBuilder& builder)
{
    return {name, builder.PackedDib()};
}

}  // namespace

std::vector<BenchCapture> BenchCaptures()
{
    std::vector<BenchCapture> captures;

    // Typical: a practice landscape with photo-like grain (the same grain in
    // both pictures) and its ten differences.
    {
        CaptureBuilder c(800, 600);
        const Scene scene = MakeScene(0);
        std::mt19937 rng(42);
        // The pictures sit bottomOffset above the window's bottom edge, so their top row is
        // counted up from the 600th.
        const int32_t top = 600 - L.bottomOffset - L.height;
        for (int32_t y = 0; y < L.height; ++y) {
            for (int32_t x = 0; x < L.width; ++x) {
                // One grain value in -4..4 per position, added to the same pixel of both pictures,
                // so the grain alone makes no difference between them.
                const int grain = static_cast<int>(rng() % 9) - 4;
                auto px = [&](const std::vector<uint8_t>& p, int ch) {
                    const int v = p[(static_cast<size_t>(y) * L.width + x) * 3 + ch] + grain;
                    // Clamped so grain on a pixel near 0 or 255 cannot wrap around.
                    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
                };
                c.SetWindowPixel(L.leftOffset + x, top + y,
                                 {px(scene.left, 0), px(scene.left, 1), px(scene.left, 2)});
                c.SetWindowPixel(RightPictureColumn(L) + x, top + y,
                                 {px(scene.right, 0), px(scene.right, 1), px(scene.right, 2)});
            }
        }
        captures.push_back(FromBuilder("typical", c));
    }
    // Adversarial: independent noise in both pictures.
    {
        CaptureBuilder c(800, 600);
        std::mt19937 rng(7);
        for (int32_t y = 0; y < 600; ++y) {
            for (int32_t x = 0; x < 800; ++x) {
                // Each pixel takes the three low bytes of one 32-bit draw, so neither neighbouring
                // pixels nor the two pictures are related.
                const uint32_t v = rng();
                c.SetWindowPixel(
                    x, y,
                    {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16)});
            }
        }
        captures.push_back(FromBuilder("noise", c));
    }
    return captures;
}

std::vector<uint8_t> DiffMapOf(const BenchCapture& capture)
{
    std::vector<uint8_t> left(PlaneSize(L));
    std::vector<uint8_t> right(PlaneSize(L));
    ExtractLumaPlanes(capture.packedDib.data(), capture.packedDib.size(), L, left.data(), right.data());
    // MarkDifferences rewrites both planes in place; the right plane is what CollectRegions reads,
    // so it is returned as the map.
    MarkDifferences(left.data(), right.data(), L.width, L.height);
    return right;
}

std::vector<BenchMap> BenchMaps()
{
    std::vector<BenchMap> maps;
    auto blank = [] { return std::vector<uint8_t>(PlaneSize(L), 255); };
    {
        std::vector<uint8_t> m = blank();
        std::mt19937 rng(9);
        // Starting at 1 and stopping one short of each edge keeps the outer frame unmarked in
        // every map.
        for (int32_t y = 1; y < L.height - 1; ++y) {
            for (int32_t x = 1; x < L.width - 1; ++x) {
                // Each interior pixel is marked with even odds, giving many small, irregular
                // regions.
                m[PlaneIndex(L, x, y)] = (rng() & 1) ? 0 : 255;
            }
        }
        maps.push_back({"map-noise", m});
    }
    {
        std::vector<uint8_t> m = blank();
        // Marks at every other row and column: no two touch, even diagonally, so each is a region
        // of one pixel.
        for (int32_t y = 1; y < L.height - 1; y += 2) {
            for (int32_t x = 1; x < L.width - 1; x += 2) {
                m[PlaneIndex(L, x, y)] = 0;
            }
        }
        maps.push_back({"map-lattice", m});
    }
    {
        std::vector<uint8_t> m = blank();
        for (int32_t y = 1; y + 4 < L.height; y += 6) {
            // Blocks of 4 x 4 every 6 pixels leave 2-pixel gaps between them; x + 4 < width keeps
            // a block's last column off the frame.
            for (int32_t x = 1; x + 4 < L.width; x += 6) {
                for (int32_t dy = 0; dy < 4; ++dy) {
                    for (int32_t dx = 0; dx < 4; ++dx) {
                        m[PlaneIndex(L, x + dx, y + dy)] = 0;
                    }
                }
            }
        }
        maps.push_back({"map-blocks", m});
    }
    return maps;
}

bool WriteCaptureBmp(const BenchCapture& capture, const std::string& path)
{
    const uint8_t* header = capture.packedDib.data();
    // The file is the 14-byte file header followed by the packed DIB unchanged, so a DIB of N
    // bytes gives a size field of N + 14.
    const uint32_t fileSize = static_cast<uint32_t>(14 + capture.packedDib.size());
    uint8_t fileHeader[14] = {'B', 'M'};
    for (int i = 0; i < 4; ++i) {
        // Size written little-endian, low byte first; the reserved bytes stay zero.
        fileHeader[2 + i] = static_cast<uint8_t>(fileSize >> (8 * i));
    }
    // Pixel data begins after 14 + 40 header bytes, which holds only for a 40-byte header with no
    // palette, as a 24-bit capture has.
    fileHeader[10] = 54;
    std::vector<uint8_t> file(fileHeader, fileHeader + 14);
    file.insert(file.end(), header, header + capture.packedDib.size());
    return WriteFileBytes(path, file);
}
