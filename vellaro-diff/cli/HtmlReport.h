// The batch form's report: one static HTML page (no script, no server, no
// network) with the differing pairs first, each with its annotated picture,
// the two originals and the difference picture side by side, its counts and
// its regions; then what is on one side only or could not be read, and the
// unchanged pairs folded away.
#pragma once

#include <string>
#include <vector>

#include "vellaro-diff/cli/BatchItem.h"

std::string HtmlReport(const std::string& leftDir, const std::string& rightDir,
                       const std::vector<BatchItem>& items);

// Text made safe for HTML.
std::string HtmlEscape(const std::string& text);
