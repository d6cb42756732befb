// vellaro-diff merge OUT SHARD_DIR...: the shards of a batch (--shard I/N)
// joined into what one run over all the pairs gives. Each SHARD_DIR holds
// the shard's standard output as results.jsonl and, where it was asked
// for, its --report folder as report/. OUT receives results.jsonl,
// junit.xml, reg.json and report/, all or nothing; the joined lines are
// printed, with the batch's exit status.
#pragma once

#include <string>
#include <vector>

#include "vellaro-diff/cli/Form.h"

// `args`: OUT and the shards' folders.
Outcome RunMerge(const std::vector<std::string>& args);
