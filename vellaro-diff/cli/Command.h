// One run of the command: its arguments as on the command line, and the
// bytes of any picture named "-" (the server's requests give them).
#pragma once

#include <string>
#include <vector>

#include "vellaro-diff/cli/Form.h"

Outcome RunCommand(const std::vector<std::string>& args, const std::vector<Bytes>& blobs = {});
