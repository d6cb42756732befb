// What a batch prints: one JSON line per pair, then the summary line (with
// the shard it was and its folders, for a shard), and its exit status. A
// batch run and a merge of its shards print through these alike.
#pragma once

#include <string>
#include <vector>

#include "vellaro-diff/cli/BatchItem.h"

std::string BatchLines(const std::vector<BatchItem>& items, const BatchFolders& folders, const Shard& shard);

// 0 when every pair is the same, 2 when any is in trouble, else 1.
int BatchExitStatus(const std::vector<BatchItem>& items);
