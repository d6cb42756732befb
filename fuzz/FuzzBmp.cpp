// libFuzzer target: the BMP reader and the game's rule it feeds with captures.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/FuzzSizes.h"
#include "vellaro-diff/compare/AssistantRule.h"
#include "vellaro-diff/compare/JsonReport.h"
#include "vellaro-diff/io/BmpReader.h"
#include "vellaro-diff/io/BmpWriter.h"
#include "vellaro-diff/io/PictureFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Run-length data may make 256 pixels a byte: as large as a game window.
    if (!ClaimsSmallPicture(data, size, 4096)) {
        return 0;
    }
    Picture capture;
    Problem problem;
    if (!DecodeBmp(data, size, &capture, &problem)) {
        if (problem.empty()) {
            __builtin_trap();  // a refusal always says why
        }
        return 0;
    }
    SizeAsPeeked(data, size, capture);
    InputTrouble trouble;
    if (!CaptureFits(capture, &trouble)) {
        if (trouble.problem.empty()) {
            __builtin_trap();
        }
        return 0;
    }
    const AssistantResult result = AnalyzeCapture(capture, true);
    (void)AssistantJson(result, JsonInput{}, nullptr);
    std::vector<uint8_t> file;
    const PixelBytes marks = PlaneTopDown(result.marks, result);
    (void)EncodeGrayPicture(marks.data(), result.layout.width, result.layout.height, PictureFormat::kPgm,
                            &file);
    const Picture left = AssistantLeftPicture(capture, result);
    (void)EncodeBmp(OverlayComposite(left, result));
    (void)EncodeBmp(AnnotatedAssistantPicture(left, result));
    return 0;
}
