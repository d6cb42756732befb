// The one way through the command, for every form: list the comparisons,
// compare each (several at once in a batch), stage what each writes, write
// everything or nothing, then print.
#pragma once

#include <string>

#include "vellaro-diff/cli/Form.h"

// Runs `form`; returns the exit status. Trouble is named in one line on
// standard error and leaves no output behind.
int RunForm(Form& form);

// Prints "vellaro-diff: WHERE: PROBLEM" (or without WHERE) on standard error
// and returns the exit status of trouble.
int Trouble(const std::string& where, const std::string& problem);
