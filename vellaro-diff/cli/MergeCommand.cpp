/*
 * Joins the outputs of sharded batch runs. RunMerge reads each shard folder with ReadShard, which
 * parses results.jsonl line by line: pair lines become BatchItems through ItemOf and
 * ReadColorResult, and the closing summary line goes to TakeShard, which checks that every shard
 * belongs to the same batch. The items are then sorted by name, checked by CheckWhole and
 * numbered. They are written with the reports into an OutputSet that is committed only when every
 * file has been staged. Results live in a deque inside Shards because the items keep pointers to
 * them.
 */
#include "vellaro-diff/cli/MergeCommand.h"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>

#include "vellaro-diff/cli/BatchOutput.h"
#include "vellaro-diff/cli/CiReports.h"
#include "vellaro-diff/cli/HtmlReport.h"
#include "vellaro-diff/cli/JsonValue.h"
#include "vellaro-diff/cli/OutputFiles.h"
#include "vellaro-diff/cli/Run.h"
#include "vellaro-diff/io/PictureFile.h"

namespace fs = std::filesystem;

namespace {

// A pair's result read back from its line: what the report and the CI
// files take from it, and the line's own JSON.
struct ReadResult {
    // ReadColorResult aims its regions and json pointers at the two members below, so a ReadResult
    // must stay where it is once filled.
    vd_result result{};
    std::vector<vd_region> regions;
    std::string json;
};

// Everything read from the shards.
struct Shards {
    BatchFolders folders;
    // Zero until the first summary line is taken; then the N of --shard I/N that every later shard
    // must repeat.
    int count = 0;
    std::vector<bool> seen;
    std::vector<std::string> reports;  // the shards' report folders
    // A deque, since adding at its end leaves earlier elements in place, so the result pointers
    // held by items stay valid.
    std::deque<ReadResult> results;    // what the items point into
    std::vector<BatchItem> items;
};

int KindOf(const std::string& text)
{
    // Any text other than the two one-sided kinds reads as a changed region.
    return text == "only-left" ? VD_ONLY_LEFT : text == "only-right" ? VD_ONLY_RIGHT : VD_CHANGED;
}

int TroubleNumber(const std::string& name)
{
    // Looks the name up across the trouble numbers; a name none of them gives becomes
    // VD_TROUBLE_UNREADABLE.
    for (int kind = VD_TROUBLE_LAYOUT_DIFF; kind <= VD_TROUBLE_BAD_ARGUMENT; ++kind) {
        if (name == vd_trouble_name(kind)) {
            return kind;
        }
    }
    return VD_TROUBLE_UNREADABLE;
}

void ReadColorResult(const JsonValue& j, ReadResult* out)
{
    vd_result& r = out->result;
    // A member missing from the line reads as the null value, so its number is 0 and its flag
    // false.
    r.status = j["different"].Bool() ? VD_DIFFERENT : VD_SAME;
    r.left_width = static_cast<int32_t>(j["left"]["width"].Whole());
    r.left_height = static_cast<int32_t>(j["left"]["height"].Whole());
    r.right_width = static_cast<int32_t>(j["right"]["width"].Whole());
    r.right_height = static_cast<int32_t>(j["right"]["height"].Whole());
    r.compared_pixels = static_cast<uint64_t>(j["compared"]["pixels"].Whole());
    r.different_pixels = static_cast<uint64_t>(j["differentPixels"].Whole());
    r.anti_aliased_pixels = static_cast<uint64_t>(j["antiAliasedPixels"].Whole());
    // As the comparison works it out, not as the line rounds it.
    r.different_percent = r.compared_pixels == 0 ? 0.0
                                                 : 100.0 * static_cast<double>(r.different_pixels) /
                                                       static_cast<double>(r.compared_pixels);
    for (const JsonValue& g : j["regions"].Items()) {
        // The values follow the order of vd_region's members, as aggregate initialisation
        // requires.
        out->regions.push_back(vd_region{
            KindOf(g["kind"].Text()), static_cast<int32_t>(g["left"].Whole()),
            static_cast<int32_t>(g["top"].Whole()), static_cast<int32_t>(g["right"].Whole()),
            static_cast<int32_t>(g["bottom"].Whole()), static_cast<uint64_t>(g["pixels"].Whole()),
            static_cast<int32_t>(g["click"]["x"].Whole()), static_cast<int32_t>(g["click"]["y"].Whole()),
            g["maxDistance"].Number(), g["meanDistance"].Number()});
    }
    out->json = j.Source();
    // The pointers are set only after every region has been pushed, since push_back may move the
    // vector's storage; json holds the result object's own text from the line.
    r.regions = out->regions.data();
    r.region_count = out->regions.size();
    r.json = out->json.c_str();
    r.json_size = out->json.size();
}

BatchItem ItemOf(const JsonValue& line, Shards* shards)
{
    BatchItem item;
    item.name = line["name"].Text();
    const std::string status = line["status"].Text();
    // A status text that matches none of the names leaves the item's status as a BatchItem starts
    // with.
    for (PairStatus s : {PairStatus::kSame, PairStatus::kDifferent, PairStatus::kOnlyLeft,
                         PairStatus::kOnlyRight, PairStatus::kTrouble}) {
        if (status == PairStatusName(s)) {
            item.status = s;
        }
    }
    // A failed pair keeps its message and trouble kind; otherwise a result is read only when the
    // line has a "result" object, and is left unset when it does not.
    if (item.status == PairStatus::kTrouble) {
        item.problem = line["problem"].Text();
        item.troubleKind = TroubleNumber(line["trouble"].Text());
    } else if (line["result"].Is(JsonValue::Kind::kObject)) {
        shards->results.emplace_back();
        ReadColorResult(line["result"], &shards->results.back());
        // The pointer targets the deque's newest element, which later additions do not move.
        item.result = &shards->results.back().result;
    }
    return item;
}

// The shard's summary line: which share it was, of the same folders as the others.
bool TakeShard(const JsonValue& shard, const std::string& file, Shards* shards, RunTrouble* trouble)
{
    if (!shard.Is(JsonValue::Kind::kObject)) {
        return trouble->Say(VD_TROUBLE_BAD_ARGUMENT, "", file, "is not a shard's output (no --shard I/N)");
    }
    const BatchFolders folders{shard["left"].Text(), shard["right"].Text(),
                               shard["out"].Is(JsonValue::Kind::kString) ? shard["out"].Text() : ""};
    const int64_t index = shard["index"].Whole();
    const int64_t count = shard["count"].Whole();
    // The first shard's summary sets the batch every other shard is compared with: its folders,
    // its count and one seen flag per index.
    if (shards->count == 0) {
        shards->folders = folders;
        shards->count = static_cast<int>(count);
        // A negative count would give a negative size, so it is clamped at zero.
        shards->seen.assign(static_cast<size_t>(std::max<int64_t>(count, 0)), false);
    }
    if (count != shards->count || folders.left != shards->folders.left ||
        folders.right != shards->folders.right || folders.out != shards->folders.out) {
        return trouble->Say(VD_TROUBLE_BAD_ARGUMENT, "", file, "is a shard of a different batch");
    }
    // An index outside 1 to count, or one already taken, is refused before seen is indexed with
    // it.
    if (index < 1 || index > count || shards->seen[static_cast<size_t>(index - 1)]) {
        return trouble->Say(
            VD_TROUBLE_BAD_ARGUMENT, "", file,
            "shard " + std::to_string(index) + "/" + std::to_string(count) + " is given twice");
    }
    shards->seen[static_cast<size_t>(index - 1)] = true;
    return true;
}

bool ReadShard(const std::string& dir, Shards* shards, RunTrouble* trouble)
{
    const std::string file = dir + "/results.jsonl";
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        // A file that exists but cannot be opened is told apart from one that is not there.
        return trouble->Say(fs::exists(file) ? VD_TROUBLE_UNREADABLE : VD_TROUBLE_FILE_NOT_EXISTS, "", file,
                            "cannot be read");
    }
    std::string text;
    size_t number = 0;
    bool summary = false;
    while (std::getline(in, text)) {
        ++number;
        JsonValue line;
        std::string error;
        // The summary must be the last line: any line after it, like a line that is not JSON,
        // stops the read with its line number counted from 1.
        if (summary || !JsonValue::Parse(text, &line, &error)) {
            return trouble->Say(
                VD_TROUBLE_UNREADABLE, "", file,
                "line " + std::to_string(number) + ": " + (summary ? "after the summary" : error));
        }
        if (line["summary"].Is(JsonValue::Kind::kObject)) {
            summary = true;
            if (!TakeShard(line["shard"], file, shards, trouble)) {
                return false;
            }
        } else {
            shards->items.push_back(ItemOf(line, shards));
        }
    }
    // A file whose run stopped early has no summary and is refused as a whole.
    if (!summary) {
        return trouble->Say(VD_TROUBLE_UNREADABLE, "", file, "has no summary line (the run did not finish)");
    }
    // A shard's report folder is recorded only once its lines have been read in full.
    if (fs::is_directory(dir + "/report")) {
        shards->reports.push_back(dir + "/report");
    }
    return true;
}

// Every shard there, and each pair in one of them only.
bool CheckWhole(const Shards& shards, size_t given, RunTrouble* trouble)
{
    // Only the first missing shard is reported, numbered from 1.
    for (size_t i = 0; i < shards.seen.size(); ++i) {
        if (!shards.seen[i]) {
            return trouble->Say(
                VD_TROUBLE_BAD_ARGUMENT, "", "",
                "shard " + std::to_string(i + 1) + "/" + std::to_string(shards.count) + " is missing");
        }
    }
    // Relies on the items being sorted by name, as RunMerge does before calling this, so a pair
    // given by two shards lies right next to its twin.
    for (size_t i = 1; i < shards.items.size(); ++i) {
        if (shards.items[i].name == shards.items[i - 1].name) {
            return trouble->Say(VD_TROUBLE_BAD_ARGUMENT, "", shards.items[i].name, "is in two shards");
        }
    }
    // Either every shard folder given has a report/ folder or none has: 3 shards with 2 reports
    // are refused.
    if (!shards.reports.empty() && shards.reports.size() != given) {
        return trouble->Say(VD_TROUBLE_BAD_ARGUMENT, "", "",
                            "some shards have a report/ folder and some do not");
    }
    return true;
}

bool AddText(OutputSet* outputs, size_t folder, const std::string& name, const std::string& text)
{
    return WriteFileBytes(outputs->Place(folder, name), text.data(), text.size());
}

// The joined report: the shards' pictures (named by each pair's number
// among all the pairs, so none clash) and the page over all the pairs.
bool StageReport(Shards* shards, OutputSet* outputs, size_t folder)
{
    for (const std::string& report : shards->reports) {
        std::error_code error;
        if (!fs::exists(report + "/pictures", error)) {
            continue;  // a shard without differing pairs
        }
        // The pictures of every shard go into the one report/pictures folder of the staged output.
        for (const auto& entry : fs::directory_iterator(report + "/pictures", error)) {
            const std::string to =
                outputs->Place(folder, "report/pictures/" + entry.path().filename().string());
            if (!fs::copy_file(entry.path(), to, error)) {
                return false;
            }
        }
        // Errors in the iteration itself land in error, which ends the loop and is checked here.
        if (error) {
            return false;
        }
    }
    // Done after RunMerge has numbered the items; the page's figures use the file names set here.
    for (BatchItem& item : shards->items) {
        if (item.status == PairStatus::kDifferent) {
            NameReportPictures(LowerExtension(item.name), &item);
        }
    }
    return AddText(outputs, folder, "report/index.html",
                   HtmlReport(shards->folders.left, shards->folders.right, shards->items));
}

}  // namespace

Outcome RunMerge(const std::vector<std::string>& args)
{
    // args[0] is OUT, and at least one shard folder must follow it.
    if (args.size() < 2) {
        return BadArgument("merge needs OUT and the shards' folders: vellaro-diff merge OUT SHARD_DIR...");
    }
    Shards shards;
    RunTrouble trouble;
    // The first shard that cannot be read stops the merge with its trouble.
    for (size_t i = 1; i < args.size(); ++i) {
        if (!ReadShard(args[i], &shards, &trouble)) {
            return TroubleOutcome(trouble);
        }
    }
    // Sorting by name gives one order whatever order the shards were given in, and brings
    // duplicate names together for CheckWhole.
    std::sort(shards.items.begin(), shards.items.end(),
              [](const BatchItem& a, const BatchItem& b) { return a.name < b.name; });
    if (!CheckWhole(shards, args.size() - 1, &trouble)) {
        return TroubleOutcome(trouble);
    }
    // Numbers run from 1 over all pairs in name order, replacing each shard's own numbering.
    for (size_t i = 0; i < shards.items.size(); ++i) {
        shards.items[i].number = i + 1;
    }
    OutputSet outputs;
    size_t folder = 0;
    std::string problem;
    const std::string lines = BatchLines(shards.items, shards.folders, Shard());
    // Each step runs only if the one before it succeeded; the report is staged only when the
    // shards had report folders.
    const bool staged = outputs.AddFolder(args[0], &folder, &problem) &&
                        AddText(&outputs, folder, "results.jsonl", lines) &&
                        AddText(&outputs, folder, "junit.xml", JunitXml(shards.items, shards.folders)) &&
                        AddText(&outputs, folder, "reg.json", RegJson(shards.items, shards.folders)) &&
                        (shards.reports.empty() || StageReport(&shards, &outputs, folder));
    std::string where;
    // Nothing reaches OUT unless staging and Commit both succeed; the problem text, when one was
    // given, becomes the message.
    if (!staged || !outputs.Commit(&where, &problem)) {
        trouble.Say(VD_TROUBLE_CANNOT_WRITE, "output", args[0],
                    problem.empty() ? "cannot be written" : problem);
        return TroubleOutcome(trouble);
    }
    Outcome o;
    // The merged lines are printed as well, and the exit status is worked out from the merged
    // items.
    o.out = lines;
    o.status = BatchExitStatus(shards.items);
    return o;
}
