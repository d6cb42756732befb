/*
 * Feeds pictures to the analysis core in the form it reads and turns what it finds back into
 * pictures. A capture is rebuilt as a packed 24-bit bottom-up bitmap and split by the game layout
 * into two luminance planes; a pair is converted one picture into each plane. FindRegions then
 * makes marks and a difference map from the two planes and collects and sorts the regions. Every
 * plane stays bottom-up, so the helpers that draw from the planes flip rows. CaptureFits or
 * AssistantPairFits is meant to pass before a picture is analysed.
 */
#include "vellaro-diff/compare/AssistantRule.h"

#include <cstring>
#include <vector>

#include "analysis/DifferenceMarks.h"
#include "analysis/PictureExtraction.h"
#include "analysis/CompositeBlend.h"
#include "vellaro-diff/compare/Annotation.h"

namespace {

// The rule's one treatment of alpha: a channel laid on black.
inline uint8_t OnBlack(uint8_t channel, uint8_t alpha)
{
    // Rounds to the nearest value: channel 200 at alpha 128 gives (25600 + 127) / 255 = 100; alpha
    // 255 returns the channel unchanged and alpha 0 gives 0.
    return static_cast<uint8_t>((channel * alpha + 127) / 255);
}

// Row y of a picture as blue, green, red bytes, laid on black.
void BgrRow(const Picture& picture, int32_t y, uint8_t* out)
{
    const uint8_t* in = picture.Row(y);
    for (int32_t x = 0; x < picture.width; ++x, in += 4, out += 3) {
        // Picture bytes run red, green, blue, alpha; the bitmap wants blue first, hence the
        // crossed indices.
        out[0] = OnBlack(in[2], in[3]);
        out[1] = OnBlack(in[1], in[3]);
        out[2] = OnBlack(in[0], in[3]);
    }
}

// Marks, vote, regions and their order on the two luma planes of `result`:
// the pass's own steps in the pass's order.
void FindRegions(AssistantResult* result, bool keepDiffMap)
{
    const int32_t w = result->layout.width;
    const int32_t h = result->layout.height;
    // On entry the two planes hold the left and right luma; after this call they are the mark
    // image and the difference map.
    MarkDifferences(result->marks.data(), result->diffMap.data(), w, h);
    if (keepDiffMap) {
        // CollectRegions consumes the plane it is given, so the copy is paid only when the map is
        // to be returned.
        PixelBytes work = result->diffMap;
        result->regions = CollectRegions(work.data(), w, h);
    } else {
        result->regions = CollectRegions(result->diffMap.data(), w, h);
        // The consumed map is dropped, so callers see an empty diffMap.
        result->diffMap = PixelBytes();
    }
    SortRegions(result->regions);
}

// The luminance plane of a whole picture, bottom-up as the pass has it.
PixelBytes LumaPlane(const Picture& picture)
{
    const size_t width = static_cast<size_t>(picture.width);
    PixelBytes plane(width * static_cast<size_t>(picture.height));
    std::vector<uint8_t> bgr(width * 3);
    for (int32_t y = 0; y < picture.height; ++y) {
        BgrRow(picture, y, bgr.data());
        // Each row is converted alone (one row high, three bytes per pixel) into plane row
        // height-1-y, so picture row 0 becomes the plane's last row.
        ExtractLumaPlane(bgr.data(), width * 3, picture.width, 1,
                         plane.data() + static_cast<size_t>(picture.height - 1 - y) * width);
    }
    return plane;
}

}  // namespace

bool CaptureFits(const Picture& capture, InputTrouble* trouble)
{
    uint64_t packed = 0;
    // Dimensions whose bitmap size cannot be computed are too large; this is checked before the
    // layout check. Both troubles name the left input, as the capture is the only picture.
    if (!PackedDibSize(capture.width, capture.height, &packed)) {
        return trouble->Say(Input::kLeft, TroubleKind::kTooLarge,
                            "absurd dimensions " + SizeText(capture.width, capture.height));
    }
    if (!WindowFitsLayout(capture.width, capture.height, kGameLayout)) {
        return trouble->Say(Input::kLeft, TroubleKind::kBadArgument,
                            "capture too small (" + SizeText(capture.width, capture.height) + ", at least " +
                                SizeText(MinWindowWidth(kGameLayout), MinWindowHeight(kGameLayout)) +
                                " needed)");
    }
    return true;
}

bool AssistantPairFits(const Picture& left, const Picture& right, InputTrouble* trouble)
{
    return SameSizes(left, right, trouble);
}

AssistantResult AnalyzeCapture(const Picture& capture, bool keepDiffMap)
{
    // The capture as the pass copies it from the screen: a packed 24-bit
    // bottom-up bitmap.
    uint64_t size = 0;
    // The result is not checked here because CaptureFits has already accepted this size.
    PackedDibSize(capture.width, capture.height, &size);
    // Zero-filled, so the padding at the end of each row stays zero.
    std::vector<uint8_t> dib(static_cast<size_t>(size), 0);
    WritePackedDibHeader(dib.data(), capture.width, capture.height);
    const size_t stride = static_cast<size_t>(DibStride(capture.width, 24));
    for (int32_t y = 0; y < capture.height; ++y) {
        BgrRow(capture, y,
               dib.data() + kDibHeaderSize + static_cast<size_t>(capture.height - 1 - y) * stride);
    }
    AssistantResult result;
    result.layout = kGameLayout;
    result.frame = {0, 0, capture.width, capture.height};
    result.marks.resize(PlaneSize(result.layout));
    result.diffMap.resize(PlaneSize(result.layout));
    // Fills both planes from the bitmap according to the game layout; FindRegions then works on
    // them exactly as in the pair case.
    ExtractLumaPlanes(dib.data(), dib.size(), result.layout, result.marks.data(), result.diffMap.data());
    FindRegions(&result, keepDiffMap);
    return result;
}

AssistantResult AnalyzePair(const Picture& left, const Picture& right, bool keepDiffMap)
{
    AssistantResult result;
    result.layout = {0, 0, 0, left.width, left.height};
    result.frame = {0, 0, left.width, left.height};
    result.marks = LumaPlane(left);
    // The right picture is read at the left picture's size, which AssistantPairFits ensures.
    result.diffMap = LumaPlane(right);
    FindRegions(&result, keepDiffMap);
    return result;
}

Picture AssistantLeftPicture(const Picture& input, const AssistantResult& result)
{
    // The left picture's corner inside the input, as the layout places it within the frame.
    const PixelPoint origin = LeftPictureOrigin(result.frame, result.layout);
    Picture left = NewPicture(result.layout.width, result.layout.height);
    for (int32_t y = 0; y < left.height; ++y) {
        const uint8_t* in = input.Pixel(origin.x, origin.y + y);
        uint8_t* out = left.Row(y);
        for (int32_t x = 0; x < left.width; ++x, in += 4, out += 4) {
            for (int c = 0; c < 3; ++c) {
                // Unlike BgrRow, this keeps the red, green, blue order; only the alpha is folded
                // in, and the output is opaque.
                out[c] = OnBlack(in[c], in[3]);
            }
            out[3] = 255;
        }
    }
    return left;
}

PixelBytes PlaneTopDown(const PixelBytes& plane, const AssistantResult& result)
{
    const size_t width = static_cast<size_t>(result.layout.width);
    const int32_t height = result.layout.height;
    PixelBytes out(plane.size());
    for (int32_t y = 0; y < height; ++y) {
        // Output row y is plane row height-1-y; with 3 rows, rows 0 and 2 swap and row 1 stays.
        std::memcpy(out.data() + static_cast<size_t>(y) * width,
                    plane.data() + static_cast<size_t>(height - 1 - y) * width, width);
    }
    return out;
}

Picture OverlayComposite(const Picture& left, const AssistantResult& result)
{
    Picture composite = left;
    const int32_t w = result.layout.width;
    const int32_t h = result.layout.height;
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* markRow =
            result.marks.data() + static_cast<size_t>(h - 1 - y) * static_cast<size_t>(w);
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* p = composite.Pixel(x, y);
            for (int c = 0; c < 3; ++c) {
                // Only the colour channels are blended; the left picture's alpha is kept.
                p[c] = BlendMarkChannel(markRow[x], p[c]);
            }
        }
    }
    return composite;
}

Picture AnnotatedAssistantPicture(const Picture& left, const AssistantResult& result)
{
    Picture annotated = left;
    const PixelRect pictureFrame{0, 0, left.width, left.height};
    const PictureLayout whole{0, 0, 0, left.width, left.height};
    std::vector<AnnotatedBox> boxes;
    for (const DiffRegion& r : result.regions) {
        // Click points are taken against the left picture itself rather than the capture's frame,
        // so the crosses land in this picture's coordinates.
        const PixelPoint click = RegionClickPoint(r, pictureFrame, whole);
        boxes.push_back(AnnotatedBox{r.left, r.top, r.right, r.bottom, click.x, click.y});
    }
    // The regions are largest first, so the largest is ranked 1 and is drawn last, on top.
    AnnotateBoxes(boxes, &annotated);
    return annotated;
}
