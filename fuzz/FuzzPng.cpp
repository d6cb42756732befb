// libFuzzer target: the PNG reader, held against libpng (when both read a
// file, they read the same pixels), from the caller's bytes, from a file's
// own and a band of rows at a time, and both rules and the pictures drawn
// from what it reads.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/native/PngKinds.h"
#include "fuzz/FuzzSettings.h"
#include "fuzz/FuzzSizes.h"
#include "vellaro-diff/api/vellaro_diff.h"
#include "vellaro-diff/compare/AssistantRule.h"
#include "vellaro-diff/compare/ColorRule.h"
#include "vellaro-diff/compare/DiffPicture.h"
#include "vellaro-diff/io/PngReader.h"
#include "vellaro-diff/io/PngRows.h"
#include "vellaro-diff/io/PngWriter.h"

namespace {

// What libpng reads, if it reads the file, equals our picture.
void SameAsLibpng(const std::vector<uint8_t>& file, const Picture& picture)
{
    pngkinds::Rgba reference;
    if (!pngkinds::Decode(file, &reference)) {
        return;  // libpng is stricter in places (CRCs of ancillary chunks, extra data)
    }
    const pngkinds::Rgba ours = pngkinds::FromPicture(picture);
    if (ours.width != reference.width || ours.height != reference.height || ours.pixels != reference.pixels) {
        __builtin_trap();
    }
}

// Read three rows at a time, the file is read or refused as it is whole,
// with the same kind of trouble, and read to the same pixels. (An
// interlaced file is read whole only.)
void SameInBands(const uint8_t* data, size_t size, bool read, const Problem& whole, const Picture& picture)
{
    PngRows rows(data, size);
    Problem problem;
    bool ok = rows.Open(&problem);
    if (ok && rows.Interlaced()) {
        return;
    }
    const size_t rowBytes = ok ? 4 * static_cast<size_t>(rows.Width()) : 0;
    std::vector<uint8_t> band(rowBytes * 3);
    for (int32_t y = 0; ok && y < rows.Height(); y += 3) {
        const int32_t n = std::min(3, rows.Height() - y);
        ok = rows.ReadRows(n, band.data(), &problem);
        for (int32_t i = 0; ok && read && i < n; ++i) {
            if (std::memcmp(band.data() + i * rowBytes, picture.Row(y + i), rowBytes) != 0) {
                __builtin_trap();
            }
        }
    }
    if (ok != read || (!ok && (problem.empty() || problem.kind != whole.kind))) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!ClaimsSmallPicture(data, size)) {
        return 0;
    }
    const std::vector<uint8_t> file(data, data + size);
    Problem problem;
    Picture picture;
    const bool read = DecodePng(data, size, &picture, &problem);
    if (!read && problem.empty()) {
        __builtin_trap();  // a refusal always says why
    }
    SameInBands(data, size, read, problem, picture);
    PixelBytes owned(file.begin(), file.end());
    Picture fromFile;
    if (DecodePngFile(&owned, &fromFile, &problem) != read) {
        __builtin_trap();  // the caller's bytes and a file's own read alike
    }
    if (!read) {
        return 0;
    }
    SizeAsPeeked(data, size, picture);
    SameAsLibpng(file, picture);
    if (pngkinds::FromPicture(fromFile).pixels != pngkinds::FromPicture(picture).pixels) {
        __builtin_trap();
    }
    if (!AnalyzePair(picture, picture, false).regions.empty()) {
        __builtin_trap();  // a picture never differs from itself, by either rule
    }
    const ColorResult same = CompareColors(picture, picture, nullptr, DefaultSettings(), 1);
    if (same.comparison.differentPixels != 0 || !same.regions.empty()) {
        __builtin_trap();
    }
    // Against its own negative, everything the colour rule can draw.
    Picture negative = NewPicture(picture.width, picture.height);
    for (int32_t y = 0; y < picture.height; ++y) {
        for (size_t i = 0; i < 4 * static_cast<size_t>(picture.width); ++i) {
            negative.Row(y)[i] = static_cast<uint8_t>(255 - picture.Row(y)[i]);
        }
    }
    const ColorResult other = CompareColors(picture, negative, nullptr, DefaultSettings(), 1);
    const IndexedPicture diff = DiffPicture(picture, negative, other.comparison, 1);
    std::vector<uint8_t> png;
    (void)EncodeIndexedPng(diff.rows.data(), diff.width, diff.height, diff.palette, diff.colors, &png);
    (void)EncodePng(AnnotatedPicture(picture, other.regions), &png);
    const AssistantResult result = AnalyzePair(picture, negative, true);
    (void)EncodePng(AnnotatedAssistantPicture(AssistantLeftPicture(picture, result), result), &png);
    return 0;
}
