/*
 * Turns comparison results into JSON text by hand. JsonObject appends key and value pairs to one
 * string, while FixedText, JoinedNumbers, JsonString and JsonArray format the values. ColorJson
 * and AssistantJson nest the objects and arrays these build into one report. Every report starts
 * with the version and rule fields from Started. Values passed to Raw are inserted as they are, so
 * nested objects must already be closed text.
 */
#include "vellaro-diff/compare/JsonReport.h"

#include <cstdio>

std::string FixedText(double value, int decimals)
{
    char text[64];
    // Prints exactly `decimals` digits after the point, rounded by printf; FixedText(0.123456, 4)
    // gives "0.1235".
    std::snprintf(text, sizeof(text), "%.*f", decimals, value);
    return text;
}

// Numbers are separated by commas, without spaces or brackets: {3, 5, 9} gives "3,5,9", and a
// count of 0 gives an empty string.
std::string JoinedNumbers(const int32_t* numbers, size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        text += (i == 0 ? "" : ",") + std::to_string(numbers[i]);
    }
    return text;
}

namespace {

// The fields every result starts with.
JsonObject Started(const char* rule)
{
    JsonObject o;
    o.Number("version", kJsonVersion).Text("rule", rule);
    return o;
}

std::string InputJson(const JsonInput& input)
{
    JsonObject o;
    // A missing path is written as JSON null rather than as an empty string.
    o.Raw("path", input.path == nullptr ? "null" : JsonString(input.path));
    o.Number("width", input.width).Number("height", input.height);
    // The pages field appears only for inputs of more than one page.
    if (input.pages > 1) {
        o.Number("pages", input.pages);
    }
    return o.Close();
}

std::string NumberArray(const std::vector<int32_t>& numbers)
{
    return "[" + JoinedNumbers(numbers.data(), numbers.size()) + "]";
}

std::string Click(int32_t x, int32_t y)
{
    return JsonObject().Number("x", x).Number("y", y).Close();
}

std::string SettingsJson(const ColorSettings& s, const char* mask)
{
    std::vector<std::string> ignored;
    // Each ignored rectangle becomes a four-number array [x,y,width,height].
    for (const IgnoredRect& r : s.ignored) {
        ignored.push_back("[" + std::to_string(r.x) + "," + std::to_string(r.y) + "," +
                          std::to_string(r.width) + "," + std::to_string(r.height) + "]");
    }
    // countMovedEdges is true only for the kEdgeNotMoved anti-alias rule; threshold is written
    // with four decimals.
    return JsonObject()
        .Fixed("threshold", s.threshold, 4)
        .Flag("includeAntiAliased", s.includeAntiAliased)
        .Flag("countMovedEdges", s.antiAliasRule == AntiAliasRule::kEdgeNotMoved)
        .Number("gap", s.gap)
        .Number("minPixels", static_cast<int64_t>(s.minPixels))
        .Raw("ignore", JsonArray(ignored))
        .Raw("mask", mask == nullptr ? "null" : JsonString(mask))
        .Flag("sameSize", s.sameSize)
        .Close();
}

std::string ColorRegionJson(const ColorRegion& r)
{
    return JsonObject()
        .Text("kind", RegionKindName(r.kind))
        .Number("left", r.left)
        .Number("top", r.top)
        .Number("right", r.right)
        .Number("bottom", r.bottom)
        .Number("pixels", static_cast<int64_t>(r.pixels))
        .Raw("click", Click(r.clickX, r.clickY))
        .Fixed("maxDistance", r.maxDistance, 4)
        .Fixed("meanDistance", r.meanDistance, 4)
        .Close();
}

}  // namespace

JsonObject& JsonObject::Raw(const char* key, const std::string& json)
{
    // A comma goes before the pair only when m_text already holds more than one character, so the
    // first pair follows the opening directly; `json` is appended unchecked.
    if (m_text.size() > 1) {
        m_text += ',';
    }
    m_text += JsonString(key) + ":" + json;
    return *this;
}

JsonObject& JsonObject::Text(const char* key, const std::string& text)
{
    return Raw(key, JsonString(text));
}

JsonObject& JsonObject::Number(const char* key, int64_t value)
{
    return Raw(key, std::to_string(value));
}

JsonObject& JsonObject::Fixed(const char* key, double value, int decimals)
{
    return Raw(key, FixedText(value, decimals));
}

JsonObject& JsonObject::Flag(const char* key, bool value)
{
    return Raw(key, value ? "true" : "false");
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

// Items are joined as given, so each must already be valid JSON text.
std::string JsonArray(const std::vector<std::string>& items)
{
    std::string out = "[";
    for (size_t i = 0; i < items.size(); ++i) {
        out += (i > 0 ? "," : "") + items[i];
    }
    return out + "]";
}

std::string ColorJson(const ColorResult& result, const ColorSettings& settings, const JsonInput& left,
                      const JsonInput& right, const char* mask)
{
    const ColorComparison& c = result.comparison;
    std::vector<std::string> regions;
    for (const ColorRegion& r : result.regions) {
        regions.push_back(ColorRegionJson(r));
    }
    JsonObject o = Started("color");
    o.Raw("settings", SettingsJson(settings, mask))
        .Raw("left", InputJson(left))
        .Raw("right", InputJson(right))
        .Raw("compared", JsonObject()
                             .Number("width", c.width)
                             .Number("height", c.height)
                             .Number("pixels", static_cast<int64_t>(result.comparedPixels))
                             .Close())
        .Flag("different", result.Different())
        .Number("differentPixels", static_cast<int64_t>(c.differentPixels))
        .Fixed("differentPercent", result.DifferentPercent(), 6)
        .Number("antiAliasedPixels", static_cast<int64_t>(c.antiAliasedPixels))
        .Raw("regions", JsonArray(regions));
    // diffLines and diffCols are written only when the settings ask for them.
    if (settings.captureLines) {
        o.Raw("diffLines", NumberArray(result.diffLines));
    }
    if (settings.captureColumns) {
        o.Raw("diffCols", NumberArray(result.diffColumns));
    }
    return o.Close();
}

std::string AssistantJson(const AssistantResult& result, const JsonInput& left, const JsonInput* right)
{
    std::vector<std::string> regions;
    for (const DiffRegion& r : result.regions) {
        const PixelPoint click = result.Click(r);
        regions.push_back(JsonObject()
                              .Number("left", r.left)
                              .Number("top", r.top)
                              .Number("right", r.right)
                              .Number("bottom", r.bottom)
                              .Number("area", r.area)
                              .Raw("click", Click(click.x, click.y))
                              .Close());
    }
    JsonObject o = Started("assistant");
    // Without a right input, the one picture is reported under capture instead of under left and
    // right.
    if (right == nullptr) {
        o.Raw("capture", InputJson(left));
    } else {
        o.Raw("left", InputJson(left)).Raw("right", InputJson(*right));
    }
    // The different field is true exactly when at least one region was found.
    return o.Flag("different", !result.regions.empty()).Raw("regions", JsonArray(regions)).Close();
}
