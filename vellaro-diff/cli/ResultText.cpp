#include "vellaro-diff/cli/ResultText.h"

#include <cstdio>

std::string Fixed(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%.*f", decimals, value);
    return text;
}

const char* RegionKindText(int kind)
{
    return kind == VD_ONLY_LEFT ? "only-left" : kind == VD_ONLY_RIGHT ? "only-right" : "changed";
}

std::string CountsSentence(const vd_result& r)
{
    std::string out = std::to_string(r.different_pixels) + " of " + std::to_string(r.compared_pixels) +
                      " pixels differ (" + Fixed(r.different_percent, 4) + " %), " +
                      std::to_string(r.anti_aliased_pixels) + " anti-aliased, " +
                      std::to_string(r.region_count) + (r.region_count == 1 ? " region" : " regions");
    if (r.left_width != r.right_width || r.left_height != r.right_height) {
        out += "; sizes " + std::to_string(r.left_width) + " x " + std::to_string(r.left_height) + " and " +
               std::to_string(r.right_width) + " x " + std::to_string(r.right_height);
    }
    return out;
}

std::string ColorText(const vd_result& r)
{
    std::string out;
    for (size_t i = 0; i < r.region_count; ++i) {
        const vd_region& g = r.regions[i];
        out += std::to_string(g.left) + ' ' + std::to_string(g.top) + ' ' + std::to_string(g.right) + ' ' +
               std::to_string(g.bottom) + ' ' + std::to_string(g.pixels) + ' ' + std::to_string(g.click_x) +
               ' ' + std::to_string(g.click_y) + ' ' + Fixed(g.max_distance, 4) + ' ' +
               Fixed(g.mean_distance, 4) + ' ' + RegionKindText(g.kind) + '\n';
    }
    return out + "# " + CountsSentence(r) + "\n";
}

std::string AssistantText(const vd_result& r)
{
    std::string out;
    for (size_t i = 0; i < r.region_count; ++i) {
        const vd_region& g = r.regions[i];
        out += std::to_string(g.left) + ' ' + std::to_string(g.top) + ' ' + std::to_string(g.right) + ' ' +
               std::to_string(g.bottom) + ' ' + std::to_string(g.pixels) + ' ' + std::to_string(g.click_x) +
               ' ' + std::to_string(g.click_y) + '\n';
    }
    return out;
}
