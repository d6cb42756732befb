// A result as the command prints it for people and shell scripts: one line
// per region in fixed columns, then for the colour rule a summary line.
#pragma once

#include <string>

#include "vellaro-diff/api/vellaro_diff.h"

// "changed", "only-left" or "only-right".
const char* RegionKindText(int kind);

// "N of M pixels differ (P %), A anti-aliased, R regions", and the sizes
// when they differ.
std::string CountsSentence(const vd_result& result);

// The colour rule: "L T R B PIXELS CX CY MAX MEAN KIND" per region, then
// "# " and the counts.
std::string ColorText(const vd_result& result);

// The game's rule: "L T R B AREA CX CY" per region.
std::string AssistantText(const vd_result& result);
