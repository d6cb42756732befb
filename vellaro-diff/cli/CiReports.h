// A batch's findings for CI tools, LEFT being the expected pictures and
// RIGHT the actual ones: JUnit XML, one test case per pair (an unchanged
// pair passes; a changed, new or deleted picture fails, a changed one
// naming its regions; trouble is an error), and reg-cli's reg.json.
#pragma once

#include <string>
#include <vector>

#include "vellaro-diff/cli/BatchItem.h"

std::string JunitXml(const std::vector<BatchItem>& items, const BatchFolders& folders);

std::string RegJson(const std::vector<BatchItem>& items, const BatchFolders& folders);
