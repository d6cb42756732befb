#include "tools/vellaro-diff/ColorReport.h"

#include <cstdio>
#include <cstring>
#include <thread>

#include "tools/vellaro-diff/PictureFile.h"
#include "tools/vellaro-diff/PngCodec.h"

namespace {

std::string Fixed(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%.*f", decimals, value);
    return text;
}

std::string SizeText(int32_t width, int32_t height)
{
    return std::to_string(width) + " x " + std::to_string(height);
}

Raster RasterOf(const Picture& picture)
{
    Raster r = PackedRaster(picture.width, picture.height, 3);
    for (int32_t y = 0; y < picture.height; ++y) {
        const uint8_t* in = picture.Row(y);
        uint8_t* out = r.Row(y);
        for (int32_t x = 0; x < picture.width; ++x, in += 3, out += 3) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
    }
    return r;
}

std::string SideJson(const PictureSide& side)
{
    return "{\"path\":" + JsonString(side.path) + ",\"width\":" + std::to_string(side.width) +
           ",\"height\":" + std::to_string(side.height) + "}";
}

std::string SettingsJson(const ColorSettings& s)
{
    std::string ignored;
    for (const IgnoredRect& r : s.ignored) {
        ignored += std::string(ignored.empty() ? "" : ",") + "[" + std::to_string(r.x) + "," +
                   std::to_string(r.y) + "," + std::to_string(r.width) + "," + std::to_string(r.height) + "]";
    }
    return "{\"threshold\":" + Fixed(s.compare.threshold, 4) +
           ",\"includeAntiAliased\":" + (s.compare.includeAntiAliased ? "true" : "false") +
           ",\"countMovedEdges\":" +
           (s.compare.antiAliasRule == AntiAliasRule::kEdgeNotMoved ? "true" : "false") +
           ",\"gap\":" + std::to_string(s.gap) + ",\"minPixels\":" + std::to_string(s.minPixels) +
           ",\"ignore\":[" + ignored +
           "],\"mask\":" + (s.maskPath.empty() ? "null" : JsonString(s.maskPath)) +
           ",\"sameSize\":" + (s.sameSize ? "true" : "false") + "}";
}

std::string RegionJson(const ColorRegion& r)
{
    return "{\"kind\":\"" + std::string(RegionKindName(r.kind)) + "\",\"left\":" + std::to_string(r.left) +
           ",\"top\":" + std::to_string(r.top) + ",\"right\":" + std::to_string(r.right) +
           ",\"bottom\":" + std::to_string(r.bottom) + ",\"pixels\":" + std::to_string(r.pixels) +
           ",\"click\":{\"x\":" + std::to_string(r.clickX) + ",\"y\":" + std::to_string(r.clickY) +
           "},\"maxDistance\":" + Fixed(r.maxDistance, 4) + ",\"meanDistance\":" + Fixed(r.meanDistance, 4) +
           "}";
}

}  // namespace

double ColorResult::DifferentPercent() const
{
    return comparedPixels == 0 ? 0.0
                               : 100.0 * static_cast<double>(comparison.differentPixels) /
                                     static_cast<double>(comparedPixels);
}

const char* RegionKindName(RegionKind kind)
{
    switch (kind) {
    case RegionKind::kOnlyLeft:
        return "only-left";
    case RegionKind::kOnlyRight:
        return "only-right";
    default:
        return "changed";
    }
}

bool LoadRaster(const std::string& path, Raster* raster, std::string* problem)
{
    std::vector<uint8_t> file;
    if (!ReadFileBytes(path, &file, problem)) {
        return false;
    }
    if (LooksLikePng(file)) {
        return DecodePngRaster(file, raster, problem);
    }
    Picture picture;
    if (!ReadPicture(file, &picture, problem)) {
        return false;
    }
    *raster = RasterOf(picture);
    return true;
}

bool LoadPair(const std::string& leftPath, const std::string& rightPath, const ColorSettings& settings,
              bool parallel, PicturePair* pair, std::string* where, std::string* problem)
{
    std::string rightProblem;
    bool rightOk = false;
    auto readRight = [&] { rightOk = LoadRaster(rightPath, &pair->right, &rightProblem); };
    std::thread reader;
    if (parallel) {
        reader = std::thread(readRight);
    }
    const bool leftOk = LoadRaster(leftPath, &pair->left, problem);
    if (parallel) {
        reader.join();
    } else if (leftOk) {
        readRight();
    }
    if (!leftOk || !rightOk) {
        *where = leftOk ? rightPath : leftPath;
        if (leftOk) {
            *problem = rightProblem;
        }
        return false;
    }
    if (!settings.maskPath.empty() && !LoadRaster(settings.maskPath, &pair->mask, problem)) {
        *where = settings.maskPath;
        return false;
    }
    const Raster& l = pair->left;
    const Raster& r = pair->right;
    if (settings.sameSize && (l.width != r.width || l.height != r.height)) {
        *where = rightPath;
        *problem = "size " + SizeText(r.width, r.height) + " differs from the left picture's " +
                   SizeText(l.width, l.height);
        return false;
    }
    if (!pair->mask.Empty() && (pair->mask.width != l.width || pair->mask.height != l.height)) {
        *where = settings.maskPath;
        *problem = "mask size " + SizeText(pair->mask.width, pair->mask.height) +
                   " differs from the left picture's " + SizeText(l.width, l.height);
        return false;
    }
    // Alpha on one side only: the other side gets an opaque one, so that
    // pixels compare byte for byte.
    if (l.channels != r.channels) {
        Raster& opaque = l.channels == 3 ? pair->left : pair->right;
        opaque = WithAlpha(opaque);
    }
    return true;
}

ColorResult CompareColorPair(const PicturePair& pair, const ColorSettings& settings, int threads)
{
    const Raster& l = pair.left;
    const Raster& r = pair.right;
    Exclusions exclusions;
    exclusions.ignored = settings.ignored;
    exclusions.mask = pair.mask.Empty() ? nullptr : &pair.mask;
    ColorResult result;
    result.left.width = l.width;
    result.left.height = l.height;
    result.right.width = r.width;
    result.right.height = r.height;
    result.comparison = CompareRasters(l, r, settings.compare, exclusions, threads);
    const Comparison& c = result.comparison;
    result.comparedPixels =
        static_cast<uint64_t>(c.width) * static_cast<uint64_t>(c.height) - c.excludedPixels;
    result.regions = GroupRuns(c.runs, settings.gap, settings.minPixels);
    const std::vector<ColorRegion> sides = SizeRegions(l.width, l.height, r.width, r.height);
    result.regions.insert(result.regions.end(), sides.begin(), sides.end());
    SortColorRegions(&result.regions);
    return result;
}

std::string FormatColorText(const ColorResult& result)
{
    std::string out;
    for (const ColorRegion& r : result.regions) {
        out += std::to_string(r.left) + ' ' + std::to_string(r.top) + ' ' + std::to_string(r.right) + ' ' +
               std::to_string(r.bottom) + ' ' + std::to_string(r.pixels) + ' ' + std::to_string(r.clickX) +
               ' ' + std::to_string(r.clickY) + ' ' + Fixed(r.maxDistance, 4) + ' ' +
               Fixed(r.meanDistance, 4) + ' ' + RegionKindName(r.kind) + '\n';
    }
    const Comparison& c = result.comparison;
    out += "# " + std::to_string(c.differentPixels) + " of " + std::to_string(result.comparedPixels) +
           " pixels differ (" + Fixed(result.DifferentPercent(), 4) + " %), " +
           std::to_string(c.antiAliasedPixels) + " anti-aliased, " + std::to_string(result.regions.size()) +
           (result.regions.size() == 1 ? " region" : " regions");
    if (result.SizesDiffer()) {
        out += "; sizes " + SizeText(result.left.width, result.left.height) + " and " +
               SizeText(result.right.width, result.right.height);
    }
    return out + "\n";
}

std::string FormatColorJson(const ColorResult& result, const ColorSettings& settings)
{
    const Comparison& c = result.comparison;
    std::string regions;
    for (const ColorRegion& r : result.regions) {
        regions += (regions.empty() ? "" : ",") + RegionJson(r);
    }
    return "{\"version\":" + std::to_string(kColorJsonVersion) +
           ",\"rule\":\"color\",\"settings\":" + SettingsJson(settings) +
           ",\"left\":" + SideJson(result.left) + ",\"right\":" + SideJson(result.right) +
           ",\"compared\":{\"width\":" + std::to_string(c.width) + ",\"height\":" + std::to_string(c.height) +
           ",\"pixels\":" + std::to_string(result.comparedPixels) +
           "},\"different\":" + (result.Different() ? "true" : "false") +
           ",\"differentPixels\":" + std::to_string(c.differentPixels) +
           ",\"differentPercent\":" + Fixed(result.DifferentPercent(), 6) +
           ",\"antiAliasedPixels\":" + std::to_string(c.antiAliasedPixels) + ",\"regions\":[" + regions +
           "]}";
}

std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    for (const char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof(escaped), "\\u%04x", c);
            out += escaped;
        } else {
            out += ch;
        }
    }
    return out + "\"";
}
