#include "tools/vellaro-diff/DiffReport.h"

#include "analysis/DifferenceMarks.h"
#include "analysis/PictureExtraction.h"
#include "overlay/CompositeBlend.h"

DiffReport AnalyseCapture(const CaptureImage& capture)
{
    const PictureLayout& layout = kGameLayout;
    DiffReport report;
    report.windowWidth = capture.width;
    report.windowHeight = capture.height;
    report.marks.assign(PlaneSize(layout), 0);
    report.diffMap.assign(PlaneSize(layout), 0);
    ExtractLumaPlanes(capture.packedDib.data(), capture.packedDib.size(), layout, report.marks.data(),
                      report.diffMap.data());
    MarkDifferences(report.marks.data(), report.diffMap.data(), layout.width, layout.height);
    std::vector<uint8_t> work = report.diffMap;
    report.regions = CollectRegions(work.data(), layout.width, layout.height);
    SortRegions(report.regions);
    return report;
}

std::string FormatRegionsText(const DiffReport& report)
{
    const PixelRect window{0, 0, report.windowWidth, report.windowHeight};
    std::string out;
    for (const DiffRegion& r : report.regions) {
        const ScreenPoint click = RegionClickPoint(r, window, kGameLayout);
        out += std::to_string(r.left) + ' ' + std::to_string(r.top) + ' ' + std::to_string(r.right) + ' ' +
               std::to_string(r.bottom) + ' ' + std::to_string(r.area) + ' ' + std::to_string(click.x) + ' ' +
               std::to_string(click.y) + '\n';
    }
    return out;
}

std::string FormatRegionsJson(const DiffReport& report)
{
    const PixelRect window{0, 0, report.windowWidth, report.windowHeight};
    std::string out = "{\"regions\":[";
    for (size_t i = 0; i < report.regions.size(); ++i) {
        const DiffRegion& r = report.regions[i];
        const ScreenPoint click = RegionClickPoint(r, window, kGameLayout);
        if (i > 0) {
            out += ',';
        }
        out += "{\"left\":" + std::to_string(r.left) + ",\"top\":" + std::to_string(r.top) +
               ",\"right\":" + std::to_string(r.right) + ",\"bottom\":" + std::to_string(r.bottom) +
               ",\"area\":" + std::to_string(r.area) + ",\"click\":{\"x\":" + std::to_string(click.x) +
               ",\"y\":" + std::to_string(click.y) + "}}";
    }
    out += "]}\n";
    return out;
}

std::vector<uint8_t> EncodePlanePgm(const std::vector<uint8_t>& plane, int32_t width, int32_t height)
{
    const std::string header = "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    std::vector<uint8_t> out(header.begin(), header.end());
    out.reserve(out.size() + plane.size());
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = plane.data() + static_cast<size_t>(height - 1 - y) * width;
        out.insert(out.end(), row, row + width);
    }
    return out;
}

std::vector<uint8_t> EncodeOverlayBmp(const CaptureImage& capture, const DiffReport& report)
{
    const PictureLayout& layout = kGameLayout;
    const uint64_t stride = DibStride(capture.width, 24);
    std::vector<uint8_t> topDown(static_cast<size_t>(layout.width) * layout.height * 3);
    for (int32_t y = 0; y < layout.height; ++y) {
        const int32_t bitmapRow = layout.height - 1 - y + layout.bottomOffset;  // from the bottom
        const uint8_t* src = capture.packedDib.data() + kDibHeaderSize + bitmapRow * stride;
        const uint8_t* markRow =
            report.marks.data() + static_cast<size_t>(layout.height - 1 - y) * layout.width;
        for (int32_t x = 0; x < layout.width; ++x) {
            const uint8_t* p = src + 3 * (layout.leftOffset + x);
            uint8_t* d = topDown.data() + (static_cast<size_t>(y) * layout.width + x) * 3;
            for (int c = 0; c < 3; ++c) {
                d[c] = BlendMarkChannel(markRow[x], p[c]);
            }
        }
    }
    return EncodeBmp24(layout.width, layout.height, topDown);
}
