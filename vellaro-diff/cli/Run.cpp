#include "vellaro-diff/cli/Run.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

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
    explicit Progress(size_t count) : m_count(count), m_shown(count > 1 && VELLARO_ISATTY(2) != 0) {}
    ~Progress()
    {
        if (m_shown) {
            std::fprintf(stderr, "\r\033[K");
        }
    }
    bool Take(size_t* index)
    {
        *index = m_next++;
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
    void Fail(const std::string& where, const std::string& problem)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_failed) {
            m_failed = true;
            m_where = where;
            m_problem = problem;
        }
    }
    bool Failed()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_failed;
    }
    const std::string& Where() const { return m_where; }
    const std::string& Problem() const { return m_problem; }

private:
    size_t m_count;
    bool m_shown;
    std::atomic<size_t> m_next{0};
    std::mutex m_mutex;
    size_t m_done = 0;
    bool m_failed = false;
    std::string m_where, m_problem;
};

void CompareAndStage(Form& form, std::vector<Job>* jobs, OutputSet* outputs, Progress* progress)
{
    size_t index = 0;
    while (progress->Take(&index)) {
        Job& job = (*jobs)[index];
        if (job.sides == Sides::kBoth) {
            const vd_options options = form.OptionsFor(job);
            if (job.leftBytes.Given()) {
                job.result.reset(vd_compare_memory(job.leftBytes.data, job.leftBytes.size,
                                                   job.rightBytes.data, job.rightBytes.size, &options));
            } else {
                job.result.reset(vd_compare_files(job.left.c_str(),
                                                  job.right.empty() ? nullptr : job.right.c_str(), &options));
            }
            job.outOfMemory = job.result == nullptr;
        }
        std::string where, problem;
        if (!form.Stage(index, &job, outputs, &where, &problem)) {
            progress->Fail(where, problem);
        }
        progress->Done();
    }
}

}  // namespace

Outcome Trouble(const std::string& where, const std::string& problem)
{
    Outcome o;
    o.status = kExitTrouble;
    o.err = "vellaro-diff: " + (where.empty() ? problem : where + ": " + problem) + "\n";
    return o;
}

Outcome RunForm(Form& form)
{
    std::vector<Job> jobs;
    OutputSet outputs;
    std::string where, problem;
    if (!form.Prepare(&jobs, &outputs, &where, &problem)) {
        return Trouble(where, problem);
    }
    {
        Progress progress(jobs.size());
        const int workers = std::max(1, std::min(form.Workers(jobs.size()), static_cast<int>(jobs.size())));
        std::vector<std::thread> others;
        for (int i = 1; i < workers; ++i) {
            others.emplace_back([&] { CompareAndStage(form, &jobs, &outputs, &progress); });
        }
        CompareAndStage(form, &jobs, &outputs, &progress);
        for (std::thread& t : others) {
            t.join();
        }
        if (progress.Failed()) {
            return Trouble(progress.Where(), progress.Problem());
        }
    }
    if (!form.Finish(jobs, &outputs, &where, &problem) || !outputs.Commit(&where, &problem)) {
        return Trouble(where, problem);
    }
    return form.Print(jobs);
}
