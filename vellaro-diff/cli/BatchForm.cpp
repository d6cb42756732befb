/*
 * Runs the folder-against-folder batch. Prepare lists the picture files under both folders, merges
 * their names into one sorted set and numbers every name. It keeps the names this shard takes as
 * jobs and registers the output folders. Each job is compared with the options from OptionsFor,
 * and Stage then fills the item at the job's index and, for differing pairs, writes the difference
 * picture and the report's pictures. Finish writes the HTML report, JUnit and reg JSON from those
 * items, and Print turns them into lines and an exit status; Prepare must come first, since it
 * sizes m_items and fills m_numbers.
 */
#include "vellaro-diff/cli/BatchForm.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>

#include "vellaro-diff/cli/BatchOutput.h"
#include "vellaro-diff/cli/CiReports.h"
#include "vellaro-diff/cli/HtmlReport.h"
#include "vellaro-diff/io/PictureFile.h"
#include "vellaro-diff/io/Threads.h"

namespace fs = std::filesystem;

namespace {

// The names of the picture files a folder's pairs are made of.
bool IsPictureName(const std::string& name)
{
    // A name matches when LowerExtension's result equals one of these exactly, dot included.
    static const char* const kExtensions[] = {".png", ".bmp", ".jpg", ".jpeg", ".webp", ".tif", ".tiff"};
    const std::string extension = LowerExtension(name);
    return std::any_of(std::begin(kExtensions), std::end(kExtensions),
                       [&](const char* known) { return extension == known; });
}

// The report's copy of an input: the file as it is, or as PNG where
// browsers show no such file (TIFF).
bool CopyForReport(const std::string& from, const std::string& to)
{
    PixelBytes bytes;
    Problem problem;
    if (!ReadFileBytes(from, &bytes, &problem)) {
        return false;
    }
    // Files a browser already shows are copied byte for byte; any other is decoded and re-encoded
    // as PNG, and a failure at any step returns false.
    if (BrowsersShow(bytes.data(), bytes.size())) {
        return WriteFileBytes(to, bytes.data(), bytes.size());
    }
    Picture picture;
    std::vector<uint8_t> png;
    return DecodePictureFile(&bytes, &picture, &problem) &&
           EncodePicture(picture, PictureFormat::kPng, &png) && WriteFileBytes(to, png);
}

// The pictures under `dir` (by their names' extensions), by relative name.
bool ListPictures(const std::string& dir, const char* side, std::vector<std::string>* names,
                  RunTrouble* trouble)
{
    std::error_code error;
    if (!fs::exists(dir, error)) {
        return trouble->Say(VD_TROUBLE_FILE_NOT_EXISTS, side, dir, "no such folder");
    }
    if (!fs::is_directory(dir, error)) {
        return trouble->Say(VD_TROUBLE_BAD_ARGUMENT, side, dir, "not a folder");
    }
    // Subfolders that deny access are skipped; any other error ends the loop and is reported as
    // "unreadable" for that side.
    fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, error);
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        // Names are kept relative to `dir` with '/' separators, so the same picture gets the same
        // name in both folders; directories named like pictures are left out.
        if (IsPictureName(it->path().filename().string()) && it->is_regular_file(error)) {
            names->push_back(it->path().lexically_relative(dir).generic_string());
        }
    }
    if (error) {
        return trouble->Say(VD_TROUBLE_UNREADABLE, side, dir, "cannot be read (" + error.message() + ")");
    }
    return true;
}

bool WriteTo(const std::string& path, const vd_bytes& bytes)
{
    return WriteFileBytes(path, bytes.data, bytes.size);
}

PairStatus StatusOf(const Job& job)
{
    // A name that only one folder has is never compared, so its status comes from the side alone.
    if (job.sides != Sides::kBoth) {
        return job.sides == Sides::kOnlyLeft ? PairStatus::kOnlyLeft : PairStatus::kOnlyRight;
    }
    // The compare calls return NULL only when memory runs out, so a missing result counts as
    // trouble.
    if (job.result == nullptr || job.result->status == VD_TROUBLE) {
        return PairStatus::kTrouble;
    }
    return job.result->status == VD_DIFFERENT ? PairStatus::kDifferent : PairStatus::kSame;
}

void NoteTrouble(const Job& job, BatchItem* item)
{
    if (job.result == nullptr) {
        // Running out of memory is reported as "too-large" and charged to the left path.
        item->troubleKind = VD_TROUBLE_TOO_LARGE;
        item->problem = job.left + ": out of memory";
        return;
    }
    const vd_result& r = *job.result;
    item->troubleKind = r.trouble_kind;
    // The problem is charged to the right path only when the result blames the right input; a
    // left, mask or unnamed input names the left path.
    item->problem = (r.trouble_input == VD_INPUT_RIGHT ? job.right : job.left) + ": " + r.problem;
}

}  // namespace

BatchForm::BatchForm(const CliOptions& options) : m_options(options)
{
    m_folders.left = options.inputs[0];
    m_folders.right = options.inputs[1];
    m_folders.out = options.outDir;
    m_shard.index = options.shardIndex;
    m_shard.count = options.shardCount;
}

bool BatchForm::Prepare(std::vector<Job>* jobs, OutputSet* outputs, RunTrouble* trouble)
{
    // Every name of either folder, sorted, with what each side has.
    std::map<std::string, int> sides;  // 1 left, 2 right, 3 both
    // Side 0 sets bit 1 and side 1 sets bit 2, so a name in both folders ends at 3; the map keeps
    // the names sorted, which fixes their numbers.
    for (int side = 0; side < 2; ++side) {
        std::vector<std::string> names;
        if (!ListPictures(m_options.inputs[side], side == 0 ? "left" : "right", &names, trouble)) {
            return false;
        }
        for (const std::string& n : names) {
            sides[n] |= side + 1;
        }
    }
    size_t number = 0;
    for (const auto& entry : sides) {
        // Numbered among all the pairs, so that every shard names the
        // report's pictures as the whole run does.
        if (!m_shard.Takes(++number)) {
            continue;
        }
        // m_numbers runs parallel to `jobs`: jobs[i] carries the run-wide number m_numbers[i].
        m_numbers.push_back(number);
        Job job;
        job.name = entry.first;
        job.sides = entry.second == 1   ? Sides::kOnlyLeft
                    : entry.second == 2 ? Sides::kOnlyRight
                                        : Sides::kBoth;
        // Names joined with '/', which every platform takes, so that the
        // paths in the output are the same everywhere.
        job.left = m_options.inputs[0] + "/" + job.name;
        job.right = m_options.inputs[1] + "/" + job.name;
        jobs->push_back(std::move(job));
    }
    // One item per job, filled later by Stage at the job's index.
    m_items.resize(jobs->size());
    const std::pair<const std::string*, size_t*> folders[] = {{&m_options.outDir, &m_outFolder},
                                                              {&m_options.reportDir, &m_reportFolder}};
    for (const auto& folder : folders) {
        std::string problem;
        // An empty folder option means that output was not asked for; AddFolder's problem is
        // passed on as it is.
        if (!folder.first->empty() && !outputs->AddFolder(*folder.first, folder.second, &problem)) {
            return trouble->Say(VD_TROUBLE_CANNOT_WRITE, "output", *folder.first, problem);
        }
    }
    return true;
}

int BatchForm::Workers(size_t jobs) const
{
    // Never more workers than pairs; with no pairs this gives 0, which OptionsFor raises to 1.
    return static_cast<int>(std::min<size_t>(jobs, static_cast<size_t>(HardwareThreads())));
}

vd_options BatchForm::OptionsFor(const Job&) const
{
    vd_options options = m_options.compare;
    options.threads = 1;  // the pairs themselves are spread over the cores
    // The memory budget is the run's, shared by the pairs compared at once.
    const uint64_t workers = static_cast<uint64_t>(std::max(1, Workers(m_items.size())));
    // For example, 1073741824 bytes over 8 workers leaves 134217728 per pair; the floor of 1 keeps
    // a tiny budget from dividing down to 0.
    options.max_memory = std::max<uint64_t>(1, options.max_memory / workers);
    const bool report = !m_options.reportDir.empty();
    // The difference picture is drawn as PNG when the out folder or the report needs it; the
    // annotated one only for the report.
    options.diff_format = report || !m_options.outDir.empty() ? VD_FORMAT_PNG : VD_FORMAT_NONE;
    options.annotated_format = report ? VD_FORMAT_PNG : VD_FORMAT_NONE;
    return options;
}

bool BatchForm::Stage(size_t index, Job* job, OutputSet* outputs, RunTrouble* trouble)
{
    BatchItem& item = m_items[index];
    item.name = job->name;
    item.number = m_numbers[index];
    item.status = StatusOf(*job);
    // Trouble and one-sided items keep no result pointer; only compared pairs do.
    if (item.status == PairStatus::kTrouble) {
        NoteTrouble(*job, &item);
    } else if (job->sides == Sides::kBoth) {
        item.result = job->result.get();
    }
    // Only differing pairs have pictures to write.
    if (item.status != PairStatus::kDifferent) {
        return true;
    }
    const vd_result& r = *job->result;
    bool written =
        m_options.outDir.empty() || WriteTo(outputs->Place(m_outFolder, DiffPictureName(job->name)), r.diff);
    if (written && !m_options.reportDir.empty()) {
        const std::string extension = LowerExtension(job->name);
        // TIFF inputs are named with ".png" in the report, because CopyForReport converts them.
        NameReportPictures(extension == ".tif" || extension == ".tiff" ? ".png" : extension, &item);
        // The && chain stops at the first write that fails.
        written = WriteTo(outputs->Place(m_reportFolder, "pictures/" + item.annotatedFile), r.annotated) &&
                  WriteTo(outputs->Place(m_reportFolder, "pictures/" + item.diffFile), r.diff) &&
                  CopyForReport(job->left, outputs->Place(m_reportFolder, "pictures/" + item.leftFile)) &&
                  CopyForReport(job->right, outputs->Place(m_reportFolder, "pictures/" + item.rightFile));
    }
    if (!written) {
        // The folder named is the out folder when one was given, else the report folder.
        return trouble->Say(VD_TROUBLE_CANNOT_WRITE, "output",
                            m_options.outDir.empty() ? m_options.reportDir : m_options.outDir,
                            "cannot write the pictures");
    }
    return true;
}

bool BatchForm::Finish(const std::vector<Job>&, OutputSet* outputs, RunTrouble* trouble)
{
    if (!m_options.reportDir.empty()) {
        const std::string page = HtmlReport(m_folders.left, m_folders.right, m_items);
        if (!WriteFileBytes(outputs->Place(m_reportFolder, "index.html"), page.data(), page.size())) {
            return trouble->Say(VD_TROUBLE_CANNOT_WRITE, "output", m_options.reportDir,
                                "cannot write the report");
        }
    }
    // Each file option is paired with the function that builds its text; an empty path skips that
    // file.
    const std::pair<const std::string*, std::string (*)(const std::vector<BatchItem>&, const BatchFolders&)>
        files[] = {{&m_options.junit, JunitXml}, {&m_options.regJson, RegJson}};
    for (const auto& file : files) {
        if (file.first->empty()) {
            continue;
        }
        const std::string text = file.second(m_items, m_folders);
        std::string problem;
        if (!outputs->AddFile(*file.first, reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                              &problem)) {
            return trouble->Say(VD_TROUBLE_CANNOT_WRITE, "output", *file.first, problem);
        }
    }
    return true;
}

Outcome BatchForm::Print(const std::vector<Job>&) const
{
    Outcome o;
    // Lines and exit status both come from the items Stage filled, so Print must follow every
    // Stage.
    o.out = BatchLines(m_items, m_folders, m_shard);
    o.status = BatchExitStatus(m_items);
    return o;
}
