// libFuzzer target: one of the JPEG, WebP and TIFF readers (the build names
// it: VELLARO_FUZZ_JPEG, _WEBP or _TIFF), from the caller's bytes and from
// a file's own (JPEG and TIFF also a band of rows at a time), and the colour
// rule over what it reads. A refusal always says why and leaves the picture
// as it was; a picture read is whole and never differs from itself.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/FuzzSettings.h"
#include "fuzz/FuzzSizes.h"
#include "vellaro-diff/api/vellaro_diff.h"
#include "vellaro-diff/compare/ColorRule.h"
#include "vellaro-diff/io/PictureFile.h"

#if defined(VELLARO_FUZZ_JPEG)
#include <algorithm>

#include "vellaro-diff/io/JpegReader.h"
#include "vellaro-diff/io/JpegRows.h"
#define DECODE DecodeJpeg
#define ROWS JpegRows
#define LOOKS_LIKE LooksLikeJpeg
#elif defined(VELLARO_FUZZ_WEBP)
#include <webp/decode.h>

#include "vellaro-diff/io/WebpReader.h"
#define DECODE DecodeWebp
#define LOOKS_LIKE LooksLikeWebp
#elif defined(VELLARO_FUZZ_TIFF)
#include <algorithm>

#include "vellaro-diff/io/TiffReader.h"
#include "vellaro-diff/io/TiffRows.h"
#define DECODE DecodeTiff
#define ROWS TiffRows
#define LOOKS_LIKE LooksLikeTiff
#endif

namespace {

#if defined(ROWS)
// Read three rows at a time, the file is read or refused as it is whole,
// with the same kind of trouble (for JPEG the same line: libtiff meets a
// broken strip's faults in another order when it decodes part of it), and
// read to the same pixels.
void SameInBands(const uint8_t* data, size_t size, bool read, const Problem& whole, const Picture& picture)
{
    ROWS rows(data, size);
    Problem problem;
    bool ok = rows.Open(&problem);
#if defined(VELLARO_FUZZ_TIFF)
    if (ok && !rows.ReadsInBands()) {
        return;  // read whole only
    }
#endif
    const size_t rowBytes = ok ? 4 * static_cast<size_t>(rows.Width()) : 0;
    std::vector<uint8_t> band(rowBytes * 3);
    for (int32_t y = 0; ok && y < rows.Height(); y += 3) {
        const int32_t n = std::min(3, rows.Height() - y);
        ok = rows.ReadRows(n, band.data(), &problem);
        if (ok && read && std::memcmp(band.data(), picture.Row(y), rowBytes * n) != 0) {
            __builtin_trap();
        }
    }
    if (ok != read || (!ok && (problem.empty() || problem.kind != whole.kind))) {
        __builtin_trap();
    }
#if defined(VELLARO_FUZZ_JPEG)
    if (!ok && problem.text != whole.text) {
        __builtin_trap();
    }
#endif
}
#endif

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!ClaimsSmallPicture(data, size)) {
        return 0;
    }
    Picture picture;
    Problem problem;
    const bool read = DECODE(data, size, &picture, &problem);
    if (!read && (problem.empty() || !picture.Empty())) {
        __builtin_trap();  // a refusal says why and leaves the picture alone
    }
#if defined(ROWS)
    SameInBands(data, size, read, problem, picture);
#endif
    PixelBytes owned(data, data + size);
    Picture fromFile;
    Problem fileProblem;
    // A file of this kind (by its first bytes) reads alike from the
    // caller's bytes and from a file's own; other bytes go to other readers.
    if (LOOKS_LIKE(data, size) && DecodePictureFile(&owned, &fromFile, &fileProblem) != read) {
        __builtin_trap();
    }
    if (!read) {
        return 0;
    }
    if (picture.width < 1 || picture.height < 1 || picture.storage.size() < picture.stride * picture.height) {
        __builtin_trap();
    }
    SizeAsPeeked(data, size, picture);
    if (LOOKS_LIKE(data, size) &&
        std::memcmp(picture.storage.data(), fromFile.storage.data(), picture.storage.size()) != 0) {
        __builtin_trap();
    }
    const ColorResult same = CompareColors(picture, picture, nullptr, DefaultSettings(), 1);
    if (same.comparison.differentPixels != 0 || !same.regions.empty()) {
        __builtin_trap();
    }
    return 0;
}
