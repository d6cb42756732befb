// The command line: what it is asked to compare, by which rule, and which
// files to write. Every mistake is named in one line before anything is read.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "vellaro-diff/api/vellaro_diff.h"

// Holds pointers into itself (the rectangles and the mask's name): not copied.
struct CliOptions {
    CliOptions() = default;
    CliOptions(const CliOptions&) = delete;
    CliOptions& operator=(const CliOptions&) = delete;

    std::vector<std::string> inputs;  // a capture, a pair of pictures, or with batch two folders
    bool batch = false;
    bool json = false;
    bool help = false;
    bool ruleGiven = false;
    vd_options compare{};          // the library's options, outputs not yet asked for
    std::vector<vd_rect> ignored;  // what compare.ignore points to
    std::string mask;
    // One file each.
    std::string annotate;
    std::string diff;
    std::string marks;
    std::string diffMap;
    std::string overlay;
    // Folders and files of the batch form, and its share of the pairs (0 of 0: all).
    std::string outDir;
    std::string reportDir;
    std::string junit;
    std::string regJson;
    int shardIndex = 0;
    int shardCount = 0;

    bool ColorRule() const { return compare.rule == VD_RULE_COLOR; }
    bool Capture() const { return inputs.size() == 1; }
};

// Parses and checks the command line's arguments (the program's name not
// among them). On a mistake returns false with one line that names the
// argument in `error`.
bool ParseOptions(const std::vector<std::string>& args, CliOptions* options, std::string* error);

// Every file and folder the run would write, with the option that names it.
std::vector<std::pair<std::string, std::string>> OutputsOf(const CliOptions& options);
