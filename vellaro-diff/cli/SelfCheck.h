// `vellaro-diff --self-check`: a comparison whose answer is known, made in
// memory through the whole program (PNG written and read back, both
// directions, the difference picture drawn), so that a program built for a
// machine it was not tested on shows whether it works there before anyone
// relies on it. The Node package runs it before it first uses a
// platform's program.
#pragma once

#include <string>

// 0 and "vellaro-diff VERSION: self-check passed" when every answer is the
// known one; 1 and what was wrong otherwise.
int RunSelfCheck(std::string* out);
