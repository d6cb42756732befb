/*
 * Turns a batch's items into the text it prints and its exit status. BatchLines writes one JSON
 * line per item, in the items' order, then a closing line with the versioned summary counts from
 * PairCounts, plus a shard object when the run is a shard. BatchExitStatus reads the same counts,
 * so the printed summary and the exit status agree.
 */
#include "vellaro-diff/cli/BatchOutput.h"

#include "vellaro-diff/cli/Form.h"
#include "vellaro-diff/compare/JsonReport.h"

namespace {

// Each line carries the version. A trouble item adds its problem and the trouble's name, and a
// compared item embeds the library's JSON for its result as it stands. An item with no result,
// such as an only-left or only-right one, gets just its name and status.
std::string ItemJson(const BatchItem& item)
{
    JsonObject line;
    line.Number("version", kJsonVersion).Text("name", item.name).Text("status", PairStatusName(item.status));
    if (item.status == PairStatus::kTrouble) {
        line.Text("problem", item.problem).Text("trouble", vd_trouble_name(item.troubleKind));
    } else if (item.result != nullptr) {
        line.Raw("result", std::string(item.result->json, item.result->json_size));
    }
    return line.Close() + "\n";
}

}  // namespace

std::string BatchLines(const std::vector<BatchItem>& items, const BatchFolders& folders, const Shard& shard)
{
    std::string out;
    for (const BatchItem& item : items) {
        out += ItemJson(item);
    }
    const PairCounts counts(items);
    const auto count = [&](PairStatus s) { return static_cast<int64_t>(counts.Of(s)); };
    const std::string summary = JsonObject()
                                    .Number("pairs", static_cast<int64_t>(items.size()))
                                    .Number("same", count(PairStatus::kSame))
                                    .Number("different", count(PairStatus::kDifferent))
                                    .Number("onlyLeft", count(PairStatus::kOnlyLeft))
                                    .Number("onlyRight", count(PairStatus::kOnlyRight))
                                    .Number("trouble", count(PairStatus::kTrouble))
                                    .Close();
    JsonObject last;
    last.Number("version", kJsonVersion).Raw("summary", summary);
    if (shard.Given()) {
        // What merging the shards needs: which share this was, of which folders.
        JsonObject about;
        about.Number("index", shard.index).Number("count", shard.count).Text("left", folders.left);
        about.Text("right", folders.right);
        // With no --out, "out" is written as JSON null rather than as an empty string.
        if (folders.out.empty()) {
            about.Raw("out", "null");
        } else {
            about.Text("out", folders.out);
        }
        last.Raw("shard", about.Close());
    }
    return out + last.Close() + "\n";
}

int BatchExitStatus(const std::vector<BatchItem>& items)
{
    const PairCounts counts(items);
    if (counts.Of(PairStatus::kTrouble) > 0) {
        return kExitTrouble;
    }
    // Trouble outranks difference. An empty batch has zero same pairs out of zero items, so it
    // exits kExitSame.
    return counts.Of(PairStatus::kSame) == items.size() ? kExitSame : kExitDifferent;
}
