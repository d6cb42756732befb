#include "vellaro-diff/cli/Options.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// Which rule an option belongs to (both: either).
enum class For { kBoth, kColor, kAssistant, kBatch };

struct OptionInfo {
    const char* name;
    bool takesValue;
    For rule;
};

const OptionInfo kOptions[] = {
    {"--json", false, For::kBoth},        {"--help", false, For::kBoth},
    {"--batch", false, For::kColor},      {"--rule", true, For::kBoth},
    {"--same-size", false, For::kBoth},   {"--threshold", true, For::kColor},
    {"--include-aa", false, For::kColor}, {"--count-moved-edges", false, For::kColor},
    {"--diff-mask", false, For::kColor},  {"--gap", true, For::kColor},
    {"--min-pixels", true, For::kColor},  {"--ignore", true, For::kColor},
    {"--mask", true, For::kColor},        {"--diff", true, For::kColor},
    {"--annotate", true, For::kBoth},     {"--marks", true, For::kAssistant},
    {"--diffmap", true, For::kAssistant}, {"--overlay", true, For::kAssistant},
    {"--out", true, For::kBatch},         {"--report", true, For::kBatch},
};

const OptionInfo* FindOption(const std::string& name)
{
    for (const OptionInfo& option : kOptions) {
        if (name == option.name) {
            return &option;
        }
    }
    return name == "-h" ? &kOptions[1] : nullptr;
}

bool ParseDouble(const std::string& text, double* value)
{
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    *value = std::strtod(text.c_str(), &end);
    return errno == 0 && *end == '\0' && std::isfinite(*value);
}

bool ParseWhole(const std::string& text, uint64_t max, uint64_t* value)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 19) {
        return false;
    }
    *value = std::strtoull(text.c_str(), nullptr, 10);
    return *value <= max;
}

// X,Y,W,H: a corner inside the first quadrant and a size of at least 1 x 1.
bool ParseRect(const std::string& text, vd_rect* rect)
{
    uint64_t parts[4] = {};
    size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        const size_t comma = i < 3 ? text.find(',', start) : text.size();
        if (comma == std::string::npos ||
            !ParseWhole(text.substr(start, comma - start), std::numeric_limits<int32_t>::max(), &parts[i])) {
            return false;
        }
        start = comma + 1;
    }
    if (start != text.size() + 1 || parts[2] == 0 || parts[3] == 0) {
        return false;
    }
    *rect = vd_rect{static_cast<int32_t>(parts[0]), static_cast<int32_t>(parts[1]),
                    static_cast<int32_t>(parts[2]), static_cast<int32_t>(parts[3])};
    return true;
}

// Takes one option's value into the options; false with the reason.
bool Apply(const std::string& name, const std::string& value, CliOptions* o, std::string* error)
{
    auto bad = [&](const std::string& what) {
        *error = name + ": '" + value + "' is not " + what;
        return false;
    };
    uint64_t whole = 0;
    if (name == "--rule") {
        if (value != "color" && value != "assistant") {
            return bad("a rule (color or assistant)");
        }
        o->compare.rule = value == "color" ? VD_RULE_COLOR : VD_RULE_ASSISTANT;
    } else if (name == "--threshold") {
        if (!ParseDouble(value, &o->compare.threshold) || o->compare.threshold < 0 ||
            o->compare.threshold > 1) {
            return bad("a number from 0 to 1");
        }
    } else if (name == "--gap") {
        if (!ParseWhole(value, 1000, &whole)) {
            return bad("a whole number of pixels from 0 to 1000");
        }
        o->compare.gap = static_cast<int32_t>(whole);
    } else if (name == "--min-pixels") {
        if (!ParseWhole(value, std::numeric_limits<int64_t>::max(), &whole)) {
            return bad("a whole number of pixels");
        }
        o->compare.min_pixels = whole;
    } else if (name == "--ignore") {
        vd_rect rect;
        if (!ParseRect(value, &rect)) {
            return bad("X,Y,W,H (whole numbers, W and H at least 1)");
        }
        o->ignored.push_back(rect);
    } else if (value.empty()) {
        *error = name + ": the file name is empty";
        return false;
    } else {
        std::string* target = name == "--mask"       ? &o->mask
                              : name == "--diff"     ? &o->diff
                              : name == "--annotate" ? &o->annotate
                              : name == "--marks"    ? &o->marks
                              : name == "--diffmap"  ? &o->diffMap
                              : name == "--overlay"  ? &o->overlay
                              : name == "--out"      ? &o->outDir
                                                     : &o->reportDir;
        *target = value;
    }
    return true;
}

void SetFlag(const std::string& name, CliOptions* o)
{
    if (name == "--json") {
        o->json = true;
    } else if (name == "--help" || name == "-h") {
        o->help = true;
    } else if (name == "--batch") {
        o->batch = true;
    } else if (name == "--same-size") {
        o->compare.same_size = 1;
    } else if (name == "--include-aa") {
        o->compare.include_anti_aliased = 1;
    } else if (name == "--count-moved-edges") {
        o->compare.count_moved_edges = 1;
    } else if (name == "--diff-mask") {
        o->compare.diff_mask = 1;
    }
}

// The options given fit the rule and the form: false names the first that does not.
bool CheckFit(const CliOptions& o, const std::vector<const OptionInfo*>& given, std::string* error)
{
    for (const OptionInfo* option : given) {
        if (option->rule == For::kColor && !o.ColorRule()) {
            *error = std::string(option->name) + " applies to --rule color only";
            return false;
        }
        if (option->rule == For::kAssistant && o.ColorRule()) {
            *error = std::string(option->name) + " applies to --rule assistant only";
            return false;
        }
        if (option->rule == For::kBatch && !o.batch) {
            *error = std::string(option->name) + " applies to --batch only";
            return false;
        }
        const std::string name = option->name;
        if (name == "--diff-mask" && o.diff.empty() && !o.batch) {
            *error = "--diff-mask draws the picture of --diff, which is not asked for";
            return false;
        }
        if (o.batch && (name == "--diff" || name == "--annotate")) {
            *error = name + " names one file; with --batch, --out DIR and --report DIR take the pictures";
            return false;
        }
    }
    return true;
}

}  // namespace

namespace {

// Takes the argument at argv[*i] (and its value, which may follow it) into
// the options; `given` collects the options seen.
bool TakeArgument(int argc, char** argv, int* i, CliOptions* o, std::vector<const OptionInfo*>* given,
                  std::string* error)
{
    std::string arg = argv[*i];
    if (arg.size() < 2 || arg[0] != '-') {
        if (o->inputs.size() == 2) {
            *error = "unexpected argument '" + arg + "' (at most two pictures or folders)";
            return false;
        }
        o->inputs.push_back(arg);
        return true;
    }
    std::string value;
    const size_t equals = arg.find('=');
    const bool inlineValue = arg.compare(0, 2, "--") == 0 && equals != std::string::npos;
    if (inlineValue) {
        value = arg.substr(equals + 1);
        arg.resize(equals);
    }
    const OptionInfo* option = FindOption(arg);
    if (option == nullptr) {
        *error = "unknown option '" + arg + "' (see --help)";
        return false;
    }
    given->push_back(option);
    if (!option->takesValue) {
        if (inlineValue) {
            *error = arg + " takes no value";
            return false;
        }
        SetFlag(arg, o);
        return true;
    }
    if (!inlineValue) {
        if (*i + 1 >= argc) {
            *error = arg + " needs a value";
            return false;
        }
        value = argv[++*i];
    }
    return Apply(arg, value, o, error);
}

// The inputs make a form: one capture, two pictures, or two folders.
bool CheckForm(CliOptions* o, bool ruleGiven, std::string* error)
{
    if (o->inputs.empty()) {
        *error = "no pictures given (see --help)";
        return false;
    }
    if (o->batch && o->inputs.size() != 2) {
        *error = "--batch needs two folders, LEFT_DIR and RIGHT_DIR";
        return false;
    }
    // A capture is read by the game's rule; a pair is compared by colour
    // unless the game's rule is asked for.
    if (o->inputs.size() == 1) {
        if (ruleGiven && o->ColorRule()) {
            *error = "--rule color compares two pictures; a single capture is read by --rule assistant";
            return false;
        }
        o->compare.rule = VD_RULE_ASSISTANT;
    }
    return true;
}

}  // namespace

bool ParseOptions(int argc, char** argv, CliOptions* o, std::string* error)
{
    vd_default_options(&o->compare);
    std::vector<const OptionInfo*> given;
    for (int i = 1; i < argc; ++i) {
        if (!TakeArgument(argc, argv, &i, o, &given, error)) {
            return false;
        }
    }
    if (o->help) {
        return true;
    }
    const bool ruleGiven = std::any_of(given.begin(), given.end(),
                                       [](const OptionInfo* s) { return std::string(s->name) == "--rule"; });
    if (!o->ignored.empty()) {
        o->compare.ignore = o->ignored.data();
        o->compare.ignore_count = o->ignored.size();
    }
    if (!o->mask.empty()) {
        o->compare.mask_path = o->mask.c_str();
    }
    return CheckForm(o, ruleGiven, error) && CheckFit(*o, given, error);
}

std::vector<std::pair<std::string, std::string>> OutputsOf(const CliOptions& o)
{
    std::vector<std::pair<std::string, std::string>> outputs;
    const std::pair<const char*, const std::string*> all[] = {
        {"--annotate", &o.annotate}, {"--diff", &o.diff},       {"--marks", &o.marks},
        {"--diffmap", &o.diffMap},   {"--overlay", &o.overlay}, {"--out", &o.outDir},
        {"--report", &o.reportDir}};
    for (const auto& output : all) {
        if (!output.second->empty()) {
            outputs.emplace_back(output.first, *output.second);
        }
    }
    return outputs;
}
