// The batch form: every picture of one folder against the picture of the
// same relative name in another, on all cores, or a shard's share of them.
// One JSON line per pair and a summary line; pictures of the differences
// into a folder, a static HTML report people can open from the disk, and
// JUnit XML and reg.json for CI.
#pragma once

#include <vector>

#include "vellaro-diff/cli/BatchItem.h"
#include "vellaro-diff/cli/Form.h"
#include "vellaro-diff/cli/Options.h"

class BatchForm : public Form {
public:
    explicit BatchForm(const CliOptions& options);

    bool Prepare(std::vector<Job>* jobs, OutputSet* outputs, RunTrouble* trouble) override;
    int Workers(size_t jobs) const override;
    vd_options OptionsFor(const Job& job) const override;
    bool Stage(size_t index, Job* job, OutputSet* outputs, RunTrouble* trouble) override;
    bool Finish(const std::vector<Job>& jobs, OutputSet* outputs, RunTrouble* trouble) override;
    Outcome Print(const std::vector<Job>& jobs) const override;

private:
    const CliOptions& m_options;
    BatchFolders m_folders;
    Shard m_shard;
    size_t m_outFolder = 0;
    size_t m_reportFolder = 0;
    std::vector<size_t> m_numbers;   // each job's number among all the pairs
    std::vector<BatchItem> m_items;  // one a job, filled as each is staged
};
