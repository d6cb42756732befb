// The one way through the command, for every form: list the comparisons,
// compare each (several at once in a batch), stage what each writes, write
// everything or nothing, then print.
#pragma once

#include <string>

#include "vellaro-diff/cli/Form.h"

// Runs `form`. Trouble is named in one line for standard error and leaves
// no output behind.
Outcome RunForm(Form& form);

// Trouble: "vellaro-diff: WHERE: PROBLEM" (or without WHERE) for standard
// error, and the exit status of trouble.
Outcome TroubleOutcome(const RunTrouble& trouble);

// Trouble with the request itself.
Outcome BadArgument(const std::string& problem);

// The trouble as one JSON object, for --json.
std::string TroubleJson(const RunTrouble& trouble);
