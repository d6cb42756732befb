// libFuzzer target: the analyser's PNG reader, as both forms use it, and the
// analysis and annotation of what it reads.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/vellaro-diff/Annotation.h"
#include "tools/vellaro-diff/DiffReport.h"
#include "tools/vellaro-diff/PictureFile.h"
#include "tools/vellaro-diff/PngCodec.h"

namespace {

// Sides the header claims; a header of a huge picture over a few bytes of
// data is refused when its data runs out, but only after the planes are
// allocated, which is slow at 16384 x 16384 and tells the fuzzer nothing.
bool ClaimsSmallPicture(const uint8_t* data, size_t size)
{
    if (size < 24) {
        return true;
    }
    auto side = [&](size_t at) {
        return (uint32_t{data[at]} << 24) | (uint32_t{data[at + 1]} << 16) | (uint32_t{data[at + 2]} << 8) |
               data[at + 3];
    };
    return side(16) <= 1024 && side(20) <= 1024;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!ClaimsSmallPicture(data, size)) {
        return 0;
    }
    const std::vector<uint8_t> file(data, data + size);
    std::string problem;
    PairPicture pair;
    if (!ReadPairPicture(file, true, &pair, &problem)) {
        if (problem.empty()) {
            __builtin_trap();  // a refusal always says why
        }
        return 0;
    }
    PairPicture lumaOnly;
    if (!ReadPairPicture(file, false, &lumaOnly, &problem) || lumaOnly.luma != pair.luma) {
        __builtin_trap();  // keeping the colours must not change the luminance
    }
    DiffReport report = AnalysePictures(pair.colors, pair.colors);
    if (!report.regions.empty()) {
        __builtin_trap();  // a picture never differs from itself
    }
    Annotate(report, &pair.colors);
    std::vector<uint8_t> png;
    (void)EncodePng(pair.colors, &png);
    (void)FormatRegionsJson(report);
    return 0;
}
