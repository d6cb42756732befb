// vellaro-topng: turns the demo round's BMP screenshots into PNG files, each
// FILE.bmp replaced by FILE.png, through the analyser's own PNG writer.
#include <cstdio>
#include <string>
#include <vector>

#include "vellaro-diff/io/PictureFile.h"
#include "vellaro-diff/io/PngWriter.h"

namespace {

bool Convert(const std::string& bmpPath)
{
    Picture picture;
    Problem problem;
    std::vector<uint8_t> png;
    if (!LoadPicture(bmpPath, &picture, &problem) || !EncodePng(picture, &png, PngCompression::kSmall)) {
        if (problem.empty()) {
            problem.text = "cannot encode";
        }
        std::fprintf(stderr, "vellaro-topng: %s: %s\n", bmpPath.c_str(), problem.text.c_str());
        return false;
    }
    const std::string base = bmpPath.size() > 4 ? bmpPath.substr(0, bmpPath.size() - 4) : bmpPath;
    if (!WriteFileBytes(base + ".png", png)) {
        std::fprintf(stderr, "vellaro-topng: %s.png: cannot write\n", base.c_str());
        return false;
    }
    return std::remove(bmpPath.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs("usage: vellaro-topng FILE.bmp... (each is replaced by FILE.png)\n", stderr);
        return 2;
    }
    bool ok = true;
    for (int i = 1; i < argc; ++i) {
        ok = Convert(argv[i]) && ok;
    }
    return ok ? 0 : 1;
}
