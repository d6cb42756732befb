/*
 * Renders a batch's items in the two CI formats. JunitXml counts failures (different, only-left,
 * only-right) and errors (trouble) with PairCounts, writes those totals on both the testsuites and
 * the testsuite element, and appends one test case per item from TestCase. All text placed in the
 * XML passes through XmlText. RegJson builds each reg.json list by filtering the items with a
 * predicate through NameArray. Names stay as given except in the diff list, where DiffPictureName
 * turns each into the name of its difference picture.
 */
#include "vellaro-diff/cli/CiReports.h"

#include "vellaro-diff/cli/HtmlReport.h"
#include "vellaro-diff/cli/ResultText.h"
#include "vellaro-diff/compare/JsonReport.h"

namespace {

// Regions named in a failure; the rest are counted.
constexpr size_t kNamedRegions = 20;

// XML's escapes are HTML's, and characters XML 1.0 cannot hold go.
std::string XmlText(const std::string& text)
{
    // Control bytes below 0x20 other than newline, tab and carriage return are dropped before
    // escaping. Bytes of 0x80 and above are kept, so UTF-8 text passes through whole.
    std::string kept;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 || c == '\n' || c == '\t' || c == '\r') {
            kept += c;
        }
    }
    return HtmlEscape(kept);
}

std::string Attributes(const std::string& message, const std::string& type)
{
    return " message=\"" + XmlText(message) + "\" type=\"" + XmlText(type) + "\"";
}

// Lists at most kNamedRegions regions in the order the result holds them, numbered from 1. Width
// and height come from the inclusive box, so left 3 and right 7 give a width of 5. With 25
// regions, 20 are listed and a last line reads "and 5 smaller regions".
std::string RegionList(const vd_result& r)
{
    std::string text;
    for (size_t i = 0; i < r.region_count && i < kNamedRegions; ++i) {
        const vd_region& g = r.regions[i];
        text += std::to_string(i + 1) + ". " + RegionKindText(g.kind) + " " +
                std::to_string(g.right - g.left + 1) + "x" + std::to_string(g.bottom - g.top + 1) + " at (" +
                std::to_string(g.left) + ", " + std::to_string(g.top) + "): " + std::to_string(g.pixels) +
                " pixels\n";
    }
    if (r.region_count > kNamedRegions) {
        text += "and " + std::to_string(r.region_count - kNamedRegions) + " smaller regions\n";
    }
    return text;
}

// A same pair is an empty test case. Different, only-left and only-right pairs get a failure typed
// changed, deleted or new. Any other status, that is trouble, gets an error typed with the
// trouble's name.
std::string TestCase(const BatchItem& item, const BatchFolders& folders)
{
    std::string open = "    <testcase classname=\"vellaro-diff\" name=\"" + XmlText(item.name) + "\"";
    switch (item.status) {
    case PairStatus::kSame:
        return open + "/>\n";
    case PairStatus::kDifferent: {
        // Precondition: a kDifferent item has a non-null result, which supplies both the failure's
        // message and its region list.
        const vd_result& r = *item.result;
        return open + ">\n      <failure" + Attributes(CountsSentence(r), "changed") + ">" +
               XmlText(RegionList(r)) + "</failure>\n    </testcase>\n";
    }
    case PairStatus::kOnlyLeft:
        return open + ">\n      <failure" + Attributes("deleted: only in " + folders.left, "deleted") +
               "/>\n    </testcase>\n";
    case PairStatus::kOnlyRight:
        return open + ">\n      <failure" + Attributes("new: only in " + folders.right, "new") +
               "/>\n    </testcase>\n";
    default:
        return open + ">\n      <error" + Attributes(item.problem, vd_trouble_name(item.troubleKind)) +
               "/>\n    </testcase>\n";
    }
}

// The parameters are plain function pointers, so the capture-less lambdas in RegJson convert to
// them. Names are JSON-escaped one by one and then joined by JsonArray, in the items' order.
std::string NameArray(const std::vector<BatchItem>& items, bool (*wanted)(const BatchItem&),
                      std::string (*nameOf)(const std::string&))
{
    std::vector<std::string> names;
    for (const BatchItem& item : items) {
        if (wanted(item)) {
            names.push_back(JsonString(nameOf(item.name)));
        }
    }
    return JsonArray(names);
}

std::string AsGiven(const std::string& name)
{
    return name;
}

}  // namespace

std::string JunitXml(const std::vector<BatchItem>& items, const BatchFolders& folders)
{
    const PairCounts counts(items);
    const size_t failures = counts.Of(PairStatus::kDifferent) + counts.Of(PairStatus::kOnlyLeft) +
                            counts.Of(PairStatus::kOnlyRight);
    const std::string totals = " tests=\"" + std::to_string(items.size()) + "\" failures=\"" +
                               std::to_string(failures) + "\" errors=\"" +
                               std::to_string(counts.Of(PairStatus::kTrouble)) + "\"";
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"vellaro-diff\"" +
                      totals + ">\n  <testsuite name=\"" +
                      XmlText(folders.left + " against " + folders.right) + "\"" + totals + ">\n";
    for (const BatchItem& item : items) {
        xml += TestCase(item, folders);
    }
    return xml + "  </testsuite>\n</testsuites>\n";
}

std::string RegJson(const std::vector<BatchItem>& items, const BatchFolders& folders)
{
    // failedItems takes both differing pairs and pairs in trouble, so a pair that JUnit reports as
    // an error still fails in reg.json. Expected excludes only-right pairs and actual excludes
    // only-left ones, because each folder lacks those pictures.
    const auto failed = [](const BatchItem& i) {
        return i.status == PairStatus::kDifferent || i.status == PairStatus::kTrouble;
    };
    const auto diffed = [](const BatchItem& i) { return i.status == PairStatus::kDifferent; };
    const auto added = [](const BatchItem& i) { return i.status == PairStatus::kOnlyRight; };
    const auto deleted = [](const BatchItem& i) { return i.status == PairStatus::kOnlyLeft; };
    const auto passed = [](const BatchItem& i) { return i.status == PairStatus::kSame; };
    const auto expected = [](const BatchItem& i) { return i.status != PairStatus::kOnlyRight; };
    const auto actual = [](const BatchItem& i) { return i.status != PairStatus::kOnlyLeft; };
    JsonObject reg;
    // diffDir is folders.out, which is empty when no --out was given, even though diffItems still
    // names a picture for each differing pair.
    reg.Raw("failedItems", NameArray(items, failed, AsGiven))
        .Raw("newItems", NameArray(items, added, AsGiven))
        .Raw("deletedItems", NameArray(items, deleted, AsGiven))
        .Raw("passedItems", NameArray(items, passed, AsGiven))
        .Raw("expectedItems", NameArray(items, expected, AsGiven))
        .Raw("actualItems", NameArray(items, actual, AsGiven))
        .Raw("diffItems", NameArray(items, diffed, DiffPictureName))
        .Text("actualDir", folders.right)
        .Text("expectedDir", folders.left)
        .Text("diffDir", folders.out);
    return reg.Close() + "\n";
}
