// The command as a server: one process answers comparisons asked for on
// its input, one after another, so that a suite of small pairs pays no
// process start per pair (the Node package's long-lived mode).
//
// Every number is 4 bytes, least significant first. A request is
//   N, then N arguments as the command takes them (length, then bytes);
//   M, then M pictures' bytes (length, then bytes), for the inputs named "-".
// The answer is
//   the exit status, then what the command would print on standard output
//   (length, then bytes), then what it would print on standard error.
// The server ends, with status 0, when its input ends between requests.
#pragma once

#include <cstdio>

int RunServer(FILE* in, FILE* out);
