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
Outcome Trouble(const std::string& where, const std::string& problem);
