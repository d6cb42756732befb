/*
 * Builds the batch report page as one string. HtmlReport counts the items by status through
 * PairCounts and writes a header with those counts. It then adds one section per differing pair
 * (PairSection, which gathers the Figure panels and the RegionRows table), followed by NameList
 * lists for one-sided, failed and unchanged pairs. Each picture is linked relative to the page
 * under pictures/, so the page expects those files beside it. Item names, folder names, captions
 * and problems pass through HtmlEscape before they reach the markup.
 */
#include "vellaro-diff/cli/HtmlReport.h"

#include "vellaro-diff/cli/ResultText.h"
#include "vellaro-diff/compare/JsonReport.h"

namespace {

// Regions listed per pair; the rest are counted.
constexpr size_t kListedRegions = 50;

// The checkerboard behind each image makes transparent pixels visible, and the grid wraps the
// panels into as many columns at least 260px wide as the page width allows.
const char kStyle[] =
    "body{font:14px/1.4 system-ui,sans-serif;margin:0;color:#222;background:#f4f4f4}"
    "header{background:#263238;color:#fff;padding:12px 20px}h1{font-size:20px;margin:0 0 4px}"
    "main{padding:12px 20px}section.pair{background:#fff;border:1px solid #ddd;border-radius:6px;"
    "margin:0 0 16px;padding:10px 14px}h2{font-size:16px;margin:0 0 4px;word-break:break-all}"
    ".counts{margin:0 0 8px;color:#555}.panels{display:grid;grid-template-columns:repeat(auto-fit,"
    "minmax(260px,1fr));gap:10px}figure{margin:0}figure img{display:block;max-width:100%;height:auto;"
    "border:1px solid #ccc;background:repeating-conic-gradient(#eee 0 25%,#fff 0 50%) 0 0/16px 16px}"
    "figcaption{color:#555;font-size:12px;margin-top:2px}table{border-collapse:collapse;margin-top:8px;"
    "font-size:12px}td,th{border:1px solid #ddd;padding:2px 6px;text-align:right}th{background:#fafafa}"
    "td.kind{text-align:left}details,section.list{background:#fff;border:1px solid #ddd;border-radius:6px;"
    "padding:8px 14px;margin:0 0 16px}summary{cursor:pointer;font-weight:600}";

std::string Figure(const std::string& file, const std::string& caption, const std::string& name)
{
    // A pair without this picture gets no figure at all, so the panel grid holds only the pictures
    // that exist.
    if (file.empty()) {
        return "";
    }
    const std::string src = "pictures/" + file;
    // The image is wrapped in a link to the same file so a click opens it at full size; the alt
    // text joins caption and pair name so figures of different pairs can be told apart.
    return "<figure><a href=\"" + src + "\"><img src=\"" + src + "\" alt=\"" +
           HtmlEscape(caption + ": " + name) + "\"></a><figcaption>" + HtmlEscape(caption) +
           "</figcaption></figure>";
}

std::string RegionRows(const vd_result& result)
{
    std::string rows =
        "<table class=\"regions\"><tr><th>#</th><th>kind</th><th>box (left, top, right, bottom)</th>"
        "<th>pixels</th><th>click</th><th>largest distance</th><th>mean distance</th></tr>";
    // Rows are numbered from 1 and stop at kListedRegions even when more regions exist; distances
    // are printed with four decimals.
    for (size_t i = 0; i < result.region_count && i < kListedRegions; ++i) {
        const vd_region& r = result.regions[i];
        rows += "<tr><td>" + std::to_string(i + 1) + "</td><td class=\"kind\">" + RegionKindText(r.kind) +
                "</td><td>" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " +
                std::to_string(r.right) + ", " + std::to_string(r.bottom) + "</td><td>" +
                std::to_string(r.pixels) + "</td><td>" + std::to_string(r.click_x) + ", " +
                std::to_string(r.click_y) + "</td><td>" + FixedText(r.max_distance, 4) + "</td><td>" +
                FixedText(r.mean_distance, 4) + "</td></tr>";
    }
    rows += "</table>";
    // The rest are only counted: with 73 regions, 50 rows appear and then "and 23 smaller
    // regions".
    if (result.region_count > kListedRegions) {
        rows += "<p class=\"counts\">and " + std::to_string(result.region_count - kListedRegions) +
                " smaller regions</p>";
    }
    return rows;
}

std::string PairSection(const BatchItem& item, size_t number)
{
    // Dereferences item.result, so only items carrying a result may come here; HtmlReport passes
    // only the differing ones. The id gives each section an anchor "pair-N" from the running
    // number, and the panels follow in the order annotated, left, right, difference.
    const vd_result& r = *item.result;
    return "<section class=\"pair\" id=\"pair-" + std::to_string(number) + "\"><h2>" + HtmlEscape(item.name) +
           "</h2><p class=\"counts\">" + CountsSentence(r) + "</p><div class=\"panels\">" +
           Figure(item.annotatedFile, "regions on the left picture", item.name) +
           Figure(item.leftFile, "left", item.name) + Figure(item.rightFile, "right", item.name) +
           Figure(item.diffFile, "pixel differences", item.name) + "</div>" + RegionRows(r) + "</section>\n";
}

std::string NameList(const std::vector<BatchItem>& items, PairStatus status, bool withProblem)
{
    std::string list;
    for (const BatchItem& item : items) {
        // Keeps the items' own order and takes only those of the given status; with withProblem
        // each name is followed by its problem text, as for pairs that could not be compared.
        if (item.status == status) {
            list += "<li>" + HtmlEscape(item.name) + (withProblem ? ": " + HtmlEscape(item.problem) : "") +
                    "</li>";
        }
    }
    return list;
}

}  // namespace

// Replaces the five characters that carry meaning in HTML markup, both quote marks included, so
// the result fits in element text and in attributes quoted either way; every other byte, multibyte
// UTF-8 included, is copied as is.
std::string HtmlEscape(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string HtmlReport(const std::string& leftDir, const std::string& rightDir,
                       const std::vector<BatchItem>& items)
{
    const PairCounts counts(items);
    // The title counts only pairs that were compared: 3 differing, 7 unchanged and 2 on one side
    // only give "3 of 10 pairs differ".
    const size_t different = counts.Of(PairStatus::kDifferent);
    const size_t same = counts.Of(PairStatus::kSame);
    const size_t onlyLeft = counts.Of(PairStatus::kOnlyLeft);
    const size_t onlyRight = counts.Of(PairStatus::kOnlyRight);
    const size_t trouble = counts.Of(PairStatus::kTrouble);
    std::string page =
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
        "<meta name=\"viewport\" content=\"width=device-width\"><title>vellaro-diff: " +
        std::to_string(different) + " of " + std::to_string(different + same) +
        " pairs differ</title><style>" + kStyle +
        "</style></head><body>\n<header><h1>vellaro-diff report</h1>"
        "<p class=\"summary\">" +
        HtmlEscape(leftDir) + " against " + HtmlEscape(rightDir) + ": " + std::to_string(different) +
        " differ, " + std::to_string(same) + " unchanged, " + std::to_string(onlyLeft) +
        " only on the left, " + std::to_string(onlyRight) + " only on the right, " + std::to_string(trouble) +
        " could not be compared.</p></header>\n<main>\n";
    // Sections are numbered 1, 2, ... among the differing pairs in the items' order, not by the
    // items' own numbers.
    size_t number = 0;
    for (const BatchItem& item : items) {
        if (item.status == PairStatus::kDifferent) {
            page += PairSection(item, ++number);
        }
    }
    // The one-sided and failure sections appear only when they have entries; the unchanged list
    // below is always written, folded in a details element, and reads "1 unchanged pair" in the
    // singular.
    if (onlyLeft + onlyRight > 0) {
        page += "<section class=\"list one-sided\"><h2>Only in one folder</h2>";
        if (onlyLeft > 0) {
            page += "<p>Only in " + HtmlEscape(leftDir) + ":</p><ul>" +
                    NameList(items, PairStatus::kOnlyLeft, false) + "</ul>";
        }
        if (onlyRight > 0) {
            page += "<p>Only in " + HtmlEscape(rightDir) + ":</p><ul>" +
                    NameList(items, PairStatus::kOnlyRight, false) + "</ul>";
        }
        page += "</section>\n";
    }
    if (trouble > 0) {
        page += "<section class=\"list trouble\"><h2>Could not be compared</h2><ul>" +
                NameList(items, PairStatus::kTrouble, true) + "</ul></section>\n";
    }
    page += "<details class=\"unchanged\"><summary>" + std::to_string(same) +
            (same == 1 ? " unchanged pair" : " unchanged pairs") + "</summary><ul>" +
            NameList(items, PairStatus::kSame, false) + "</ul></details>\n</main></body></html>\n";
    return page;
}
