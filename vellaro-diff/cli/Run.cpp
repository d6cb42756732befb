/*
 * Runs one form of the command: Prepare lists the jobs and outputs, worker threads take jobs
 * through a shared Progress, compare each pair and stage its output, and then Finish, a single
 * Commit of everything staged, and Print follow in that order. The first failure from any worker
 * stops further jobs from being taken. Every early return leaves the OutputSet uncommitted, so its
 * staged outputs are removed.
 */
#include "vellaro-diff/cli/Run.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <vector>

#include "vellaro-diff/compare/JsonReport.h"
#include "vellaro-diff/io/Threads.h"

#ifdef _WIN32
#include <io.h>
#define VELLARO_ISATTY _isatty
#else
#include <unistd.h>
#define VELLARO_ISATTY isatty
#endif

namespace {

// Hands out the jobs to the workers and keeps the first failure to stage.
class Progress {
public:
    // The count is drawn only when there is more than one pair and standard error (descriptor 2)
    // is a terminal.
    explicit Progress(size_t count) : m_count(count), m_shown(count > 1 && VELLARO_ISATTY(2) != 0) {}
    ~Progress()
    {
        if (m_shown) {
            // A carriage return and the erase-line sequence wipe the progress line so later
            // messages start on a clean line.
            std::fprintf(stderr, "\r\033[K");
        }
    }
    bool Take(size_t* index)
    {
        *index = m_next++;
        // Once any job has failed no further job is taken; jobs already running still finish.
        return *index < m_count && !Failed();
    }
    void Done()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_done;
        if (m_shown) {
            std::fprintf(stderr, "\rvellaro-diff: %zu of %zu pairs", m_done, m_count);
        }
    }
    void Fail(const RunTrouble& trouble)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Only the first failure is kept; later ones are dropped.
        if (!m_failed) {
            m_failed = true;
            m_trouble = trouble;
        }
    }
    bool Failed()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_failed;
    }
    // Read without the lock, once the workers' run has returned.
    const RunTrouble& Trouble() const { return m_trouble; }

private:
    size_t m_count;
    bool m_shown;
    std::atomic<size_t> m_next{0};
    std::mutex m_mutex;
    size_t m_done = 0;
    bool m_failed = false;
    RunTrouble m_trouble;
};

void CompareAndStage(Form& form, std::vector<Job>* jobs, OutputSet* outputs, Progress* progress)
{
    size_t index = 0;
    while (progress->Take(&index)) {
        Job& job = (*jobs)[index];
        // Other jobs reach Stage without a comparison.
        if (job.sides == Sides::kBoth) {
            const vd_options options = form.OptionsFor(job);
            // Bytes already in memory are compared from there; otherwise the named files are, with
            // an empty right name passed as null.
            if (job.leftBytes.Given()) {
                job.result.reset(vd_compare_memory(job.leftBytes.data, job.leftBytes.size,
                                                   job.rightBytes.data, job.rightBytes.size, &options));
            } else {
                job.result.reset(vd_compare_files(job.left.c_str(),
                                                  job.right.empty() ? nullptr : job.right.c_str(), &options));
            }
            // No result from the library is taken as out of memory; Stage still gets the job and
            // decides what that means.
            job.outOfMemory = job.result == nullptr;
        }
        RunTrouble trouble;
        if (!form.Stage(index, &job, outputs, &trouble)) {
            progress->Fail(trouble);
        }
        progress->Done();
    }
}

}  // namespace

Outcome TroubleOutcome(const RunTrouble& trouble)
{
    Outcome o;
    o.status = kExitTrouble;
    // Where "out/diff.png" and problem "is a folder" give "vellaro-diff: out/diff.png: is a
    // folder".
    o.err = "vellaro-diff: " +
            (trouble.where.empty() ? trouble.problem : trouble.where + ": " + trouble.problem) + "\n";
    o.trouble = trouble;
    return o;
}

Outcome BadArgument(const std::string& problem)
{
    RunTrouble trouble;
    trouble.Say(VD_TROUBLE_BAD_ARGUMENT, "", "", problem);
    return TroubleOutcome(trouble);
}

std::string TroubleJson(const RunTrouble& trouble)
{
    JsonObject o;
    o.Number("version", kJsonVersion)
        .Text("trouble", vd_trouble_name(trouble.kind))
        .Text("message", trouble.problem)
        .Raw("input", *trouble.input == '\0' ? "null" : JsonString(trouble.input))
        .Raw("file", trouble.where.empty() ? "null" : JsonString(trouble.where));
    return o.Close() + "\n";
}

Outcome RunForm(Form& form)
{
    std::vector<Job> jobs;
    OutputSet outputs;
    RunTrouble trouble;
    if (!form.Prepare(&jobs, &outputs, &trouble)) {
        return TroubleOutcome(trouble);
    }
    {
        Progress progress(jobs.size());
        // At least one worker and no more than there are jobs: Workers asking 8 for 3 jobs gives
        // 3; with no jobs the single worker finds nothing to take.
        const int workers = std::max(1, std::min(form.Workers(jobs.size()), static_cast<int>(jobs.size())));
        RunOnThreads(workers, [&] { CompareAndStage(form, &jobs, &outputs, &progress); });
        if (progress.Failed()) {
            return TroubleOutcome(progress.Trouble());
        }
    }
    if (!form.Finish(jobs, &outputs, &trouble)) {
        return TroubleOutcome(trouble);
    }
    std::string where, problem;
    // Nothing has its final name before this point; a failed commit has already restored earlier
    // outputs and is reported as a write trouble naming the output.
    if (!outputs.Commit(&where, &problem)) {
        trouble.Say(VD_TROUBLE_CANNOT_WRITE, "output", where, problem);
        return TroubleOutcome(trouble);
    }
    return form.Print(jobs);
}
