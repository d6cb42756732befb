// The picture pairs the whole-process comparison with other diff tools runs
// on, and the floor it is held against.
//   vellaro_pairs write DIR   writes board-{left,right}.png and board-capture.bmp
//                             (the practice board's first pair and the capture of
//                             an 800 x 600 window holding it), hd-*.png (1920 x
//                             1080), 4k-*.png (3840 x 2160) and photo-0..5.png (the
//                             photographs of the tall page, scripts/make-page-pair.py)
//                             and photos-*.png (3840 x 2160, two noisy shots of one
//                             scene, PNG files of 14 to 17 MB)
//   vellaro_pairs write DIR NAME...   only the pairs named: board, hd, 4k,
//                             photo (the six photographs), photos
//   vellaro_pairs decode A B  decodes two pictures one after the other, as the
//                             colour rule reads them, and nothing else
//   vellaro_pairs decode-together A B   the same, each on a thread of its own
//   vellaro_pairs lengthen IN OUT ROWS   OUT: IN's rows over and over, ROWS of
//                             them (a page longer than a browser renders at once)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "analysis/PictureLayout.h"
#include "practice/PracticeScene.h"
#include "vellaro-diff/io/BmpWriter.h"
#include "vellaro-diff/io/PictureFile.h"
#include "vellaro-diff/io/PngStreamWriter.h"
#include "vellaro-diff/io/PngWriter.h"

namespace {

bool WritePng(const std::string& path, const Picture& picture)
{
    std::vector<uint8_t> data;
    return EncodePng(picture, &data, PngCompression::kSmall) && WriteFileBytes(path, data);
}

Picture FromScene(const Scene& s, bool right)
{
    Picture p = NewPicture(s.width, s.height);
    const uint8_t* bgr = (right ? s.right : s.left).data();
    for (int32_t y = 0; y < s.height; ++y) {
        for (int32_t x = 0; x < s.width; ++x, bgr += 3) {
            uint8_t* d = p.Pixel(x, y);
            d[0] = bgr[2];
            d[1] = bgr[1];
            d[2] = bgr[0];
            d[3] = 255;
        }
    }
    return p;
}

// The practice board's first pair, alone and inside a captured window.
bool WriteBoard(const std::string& dir)
{
    const Scene scene = MakeScene(0);
    Picture window = NewPicture(800, 600);
    std::fill(window.storage.begin(), window.storage.end(), 236);
    for (int32_t y = 0; y < window.height; ++y) {
        for (int32_t x = 0; x < window.width; ++x) {
            window.Pixel(x, y)[3] = 255;
        }
    }
    const PixelRect frame{0, 0, window.width, window.height};
    for (bool right : {false, true}) {
        const PixelPoint o =
            right ? RightPictureOrigin(frame, kGameLayout) : LeftPictureOrigin(frame, kGameLayout);
        const Picture picture = FromScene(scene, right);
        for (int32_t y = 0; y < picture.height; ++y) {
            std::memcpy(window.Pixel(o.x, o.y + y), picture.Row(y), static_cast<size_t>(picture.width) * 4);
        }
    }
    return WritePng(dir + "/board-left.png", FromScene(scene, false)) &&
           WritePng(dir + "/board-right.png", FromScene(scene, true)) &&
           WriteFileBytes(dir + "/board-capture.bmp", EncodeBmp(window));
}

void Put(Picture& p, int32_t x, int32_t y, int r, int g, int b)
{
    uint8_t* d = p.Pixel(x, y);
    d[0] = static_cast<uint8_t>(std::min(255, std::max(0, r)));
    d[1] = static_cast<uint8_t>(std::min(255, std::max(0, g)));
    d[2] = static_cast<uint8_t>(std::min(255, std::max(0, b)));
    d[3] = 255;
}

// A landscape in the board's manner at any size: sky, sun, two rows of hills
// with grass, a lake, and round trees, with the board's fine textures.
Picture Landscape(int32_t w, int32_t h, uint32_t trees = 7)
{
    Picture p = NewPicture(w, h);
    const double s = h / 286.0;
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            int r = 120 + (230 - 120) * y / h, g = 170 + (225 - 170) * y / h, b = 230 + (210 - 230) * y / h;
            const double far = s * (140 + 18.0 * std::sin(x / (37.0 * s)));
            const double near = s * (190 + 14.0 * std::sin(x / (23.0 * s) + 1.0));
            if (y > far) {
                r = 110 - 40 * (y - far) / (h - far + 1);
                g = 150 - 20 * (y - far) / (h - far + 1);
                b = 120 - 60 * (y - far) / (h - far + 1);
            }
            if (y > near) {
                r = 70;
                g = 130 + ((x / 3 + y / 2) % 7) * 3;
                b = 60;
            }
            if (y > 250 * s && x > w / 10 && x < w / 2) {
                const int t = (x + y) % 9;
                r = 70 + (230 - 70) * t / 18;
                g = 120 + (225 - 120) * t / 18;
                b = 170 + (210 - 170) * t / 18;
            }
            // A photograph's grain, the same in both pictures.
            const int grain =
                static_cast<int>(
                    (static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u) >> 13) %
                    5 -
                2;
            Put(p, x, y, r + grain, g + grain, b + grain);
        }
    }
    std::mt19937 random(trees);
    const int32_t radius = static_cast<int32_t>(15 * s);
    for (int tree = 0; tree < 40; ++tree) {
        const int32_t tx = static_cast<int32_t>(random() % w);
        const int32_t ty = static_cast<int32_t>(s * (160 + random() % 60));
        for (int32_t y = std::max(0, ty - radius); y < std::min(h, ty + radius); ++y) {
            for (int32_t x = std::max(0, tx - radius); x < std::min(w, tx + radius); ++x) {
                if ((x - tx) * (x - tx) + (y - ty) * (y - ty) < radius * radius) {
                    Put(p, x, y, 40, 110 + ((x * 7 + y * 3) % 11) * 2, 50);
                }
            }
        }
    }
    return p;
}

// The board's kinds of difference, spread over the picture: light blocks in
// the left picture of many sizes (found), light blocks in the right one (never
// found), one-pixel lines and specks (voted away).
void AddDifferences(Picture& left, Picture& right, int count)
{
    std::mt19937 random(11);
    for (int i = 0; i < count; ++i) {
        const int kind = i % 6;
        int32_t bw = 4 + static_cast<int32_t>(random() % 60);
        int32_t bh = 4 + static_cast<int32_t>(random() % 40);
        if (kind == 4) {
            bh = 1;  // a line
        } else if (kind == 5) {
            bw = bh = 1;  // a speck
        }
        const int32_t x = static_cast<int32_t>(random() % (left.width - bw));
        const int32_t y = static_cast<int32_t>(random() % (left.height - bh));
        Picture& light = kind == 3 ? right : left;
        Picture& dark = kind == 3 ? left : right;
        for (int32_t yy = y; yy < y + bh; ++yy) {
            for (int32_t xx = x; xx < x + bw; ++xx) {
                Put(light, xx, yy, 250, 222, 120);
                Put(dark, xx, yy, 80, 52, 36);
            }
        }
    }
}

bool WriteGenerated(const std::string& dir, const char* name, int32_t w, int32_t h)
{
    Picture left = Landscape(w, h);
    Picture right = left;
    AddDifferences(left, right, 36);
    return WritePng(dir + "/" + name + "-left.png", left) && WritePng(dir + "/" + name + "-right.png", right);
}

// Two shots of one scene at 4K, as a camera takes them: each with grain of
// its own, too fine to count as a difference and too random to compress
// (PNG files of 14 to 17 MB), and the 36 differences of the generated pairs.
// They are RGBA files, as screenshot tools often write them: one pixel in a
// corner is a shade short of opaque, so that the writer keeps the alpha.
bool WriteNoisyPhotos(const std::string& dir)
{
    const Picture scene = Landscape(3840, 2160, 5);
    Picture shots[2] = {scene, scene};
    AddDifferences(shots[0], shots[1], 36);
    for (uint32_t shot = 0; shot < 2; ++shot) {
        std::mt19937 random(1000 + shot);
        Picture& p = shots[shot];
        for (int32_t y = 0; y < p.height; ++y) {
            uint8_t* d = p.Row(y);
            for (int32_t x = 0; x < p.width; ++x, d += 4) {
                const uint32_t bits = random();
                for (int c = 0; c < 3; ++c) {
                    const int noise = static_cast<int>(((bits >> (8 * c)) & 255) % 10) - 5;
                    d[c] = static_cast<uint8_t>(std::min(255, std::max(0, d[c] + noise)));
                }
            }
        }
        p.Pixel(0, 0)[3] = 254;
    }
    return WritePng(dir + "/photos-left.png", shots[0]) && WritePng(dir + "/photos-right.png", shots[1]);
}

// Photographs for the tall page: landscapes of their own, at a photograph's size.
bool WritePhotos(const std::string& dir)
{
    for (uint32_t i = 0; i < 6; ++i) {
        if (!WritePng(dir + "/photo-" + std::to_string(i) + ".png",
                      Landscape(1024 + 64 * i, 640 + 32 * i, 100 + i))) {
            return false;
        }
    }
    return true;
}

bool Decode(const char* path)
{
    Picture picture;
    Problem problem;
    if (!LoadPicture(path, &picture, &problem)) {
        std::fprintf(stderr, "vellaro_pairs: %s: %s\n", path, problem.text.c_str());
        return false;
    }
    return true;
}

// IN's rows from the top again and again, `rows` of them, written as they
// are made (RGB, no row filters).
bool Lengthen(const char* in, const char* out, int32_t rows)
{
    Picture page;
    Problem problem;
    if (rows < 1 || !LoadPicture(in, &page, &problem)) {
        std::fprintf(stderr, "vellaro_pairs: %s: %s\n", in, problem.text.c_str());
        return false;
    }
    std::vector<uint8_t> file;
    PngStreamWriter writer(&file);
    PngLayout layout;
    layout.width = page.width;
    layout.height = rows;
    std::vector<uint8_t> row(1 + 3 * static_cast<size_t>(page.width), 0);
    if (!writer.Begin(layout)) {
        return false;
    }
    for (int32_t y = 0; y < rows; ++y) {
        const uint8_t* pixel = page.Row(y % page.height);
        for (int32_t x = 0; x < page.width; ++x, pixel += 4) {
            std::memcpy(&row[1 + 3 * static_cast<size_t>(x)], pixel, 3);
        }
        if (!writer.Add(row.data(), row.size())) {
            return false;
        }
    }
    return writer.Finish() && WriteFileBytes(out, file);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "write") == 0) {
        const std::string dir = argv[2];
        const std::vector<std::string> asked(argv + 3, argv + argc);
        const auto wanted = [&](const char* name) {
            return asked.empty() || std::find(asked.begin(), asked.end(), name) != asked.end();
        };
        const bool ok = (!wanted("board") || WriteBoard(dir)) &&
                        (!wanted("hd") || WriteGenerated(dir, "hd", 1920, 1080)) &&
                        (!wanted("4k") || WriteGenerated(dir, "4k", 3840, 2160)) &&
                        (!wanted("photo") || WritePhotos(dir)) &&
                        (!wanted("photos") || WriteNoisyPhotos(dir));
        return ok ? 0 : 1;
    }
    if (argc == 4 && std::strcmp(argv[1], "decode") == 0) {
        return Decode(argv[2]) && Decode(argv[3]) ? 0 : 1;
    }
    if (argc == 4 && std::strcmp(argv[1], "decode-together") == 0) {
        bool right = false;
        std::thread other([&] { right = Decode(argv[3]); });
        const bool left = Decode(argv[2]);
        other.join();
        return left && right ? 0 : 1;
    }
    if (argc == 5 && std::strcmp(argv[1], "lengthen") == 0) {
        return Lengthen(argv[2], argv[3], std::atoi(argv[4])) ? 0 : 1;
    }
    std::fputs(
        "usage: vellaro_pairs write DIR [NAME...] | vellaro_pairs decode|decode-together A B |"
        " vellaro_pairs lengthen IN OUT ROWS\n",
        stderr);
    return 2;
}
