/*
 * Turns a comparison result into the text the command prints: one fixed-column line per region,
 * and for the colour rule a summary line starting with "# " followed by notes on extra pages and
 * on the differing lines and columns. RegionLine gives the columns both rules share, and the
 * colour rule appends distances and the region's kind.
 */
#include "vellaro-diff/cli/ResultText.h"

#include "vellaro-diff/compare/ColorRegions.h"
#include "vellaro-diff/compare/JsonReport.h"

namespace {

// "L T R B PIXELS CX CY": the box, its pixels (or area) and the click point.
std::string RegionLine(const vd_region& g)
{
    // Fields in the region's order: a region spanning 20..25 by 10..14 with 30 pixels starts "20
    // 10 25 14 30".
    return std::to_string(g.left) + ' ' + std::to_string(g.top) + ' ' + std::to_string(g.right) + ' ' +
           std::to_string(g.bottom) + ' ' + std::to_string(g.pixels) + ' ' + std::to_string(g.click_x) + ' ' +
           std::to_string(g.click_y);
}

// "3,4,9", or "none".
std::string IndexList(const int32_t* items, size_t count)
{
    // An empty list prints "none", so the line never ends blank.
    return count == 0 ? "none" : JoinedNumbers(items, count);
}

}  // namespace

const char* RegionKindText(int kind)
{
    // The int from the C result is cast to the library's enum to get its name.
    return RegionKindName(static_cast<RegionKind>(kind));
}

std::string CountsSentence(const vd_result& r)
{
    std::string out = std::to_string(r.different_pixels) + " of " + std::to_string(r.compared_pixels) +
                      " pixels differ (" + FixedText(r.different_percent, 4) + " %), " +
                      std::to_string(r.anti_aliased_pixels) + " anti-aliased, " +
                      std::to_string(r.region_count) + (r.region_count == 1 ? " region" : " regions");
    // The sizes are added only when width or height differs between the sides.
    if (r.left_width != r.right_width || r.left_height != r.right_height) {
        out += "; sizes " + SizeText(r.left_width, r.left_height) + " and " +
               SizeText(r.right_width, r.right_height);
    }
    return out;
}

std::string ColorText(const vd_result& r)
{
    std::string out;
    for (size_t i = 0; i < r.region_count; ++i) {
        const vd_region& g = r.regions[i];
        out += RegionLine(g) + ' ' + FixedText(g.max_distance, 4) + ' ' + FixedText(g.mean_distance, 4) +
               ' ' + RegionKindText(g.kind) + '\n';
    }
    out += "# " + CountsSentence(r) + "\n";
    // A side is noted only when it holds more than one page, since only the first is compared.
    for (const auto& [side, pages] : {std::pair{"left", r.left_pages}, std::pair{"right", r.right_pages}}) {
        if (pages > 1) {
            out += std::string("# the ") + side + " file holds " + std::to_string(pages) +
                   " pages: the first is compared\n";
        }
    }
    // A null list prints no "# lines" line at all; a non-null list with count zero prints "# lines
    // none".
    if (r.diff_lines != nullptr) {
        out += "# lines " + IndexList(r.diff_lines, r.diff_line_count) + "\n";
    }
    if (r.diff_cols != nullptr) {
        out += "# cols " + IndexList(r.diff_cols, r.diff_col_count) + "\n";
    }
    return out;
}

std::string AssistantText(const vd_result& r)
{
    std::string out;
    // The game's rule has no distances, no kind and no summary line, only the shared columns.
    for (size_t i = 0; i < r.region_count; ++i) {
        out += RegionLine(r.regions[i]) + '\n';
    }
    return out;
}
