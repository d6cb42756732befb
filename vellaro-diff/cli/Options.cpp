/*
 * Parses the command's arguments into CliOptions from one table of OptionInfo entries.
 * TakeArgument sorts each argument into an input or an option, looks the option up in Options(),
 * takes its value inline or from the next argument, and hands it to the entry's apply function.
 * ParseOptions starts from the library's defaults and points the library options at the ignored
 * rectangles and mask name held in CliOptions. It then runs CheckForm before CheckFit, since
 * CheckForm may switch a single capture to the assistant rule that CheckFit tests against.
 * OutputsOf reads the same table to list the files a run will write.
 */
#include "vellaro-diff/cli/Options.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// Which rule or form an option belongs to (kBoth: either rule).
enum class For { kBoth, kColor, kAssistant, kBatch };

// apply also receives its own entry, so one function such as SetFlag or SetFile serves many
// options through the member pointers stored in it.
struct OptionInfo;
// Takes an option's value into the options; false with what is wrong.
using Apply = bool (*)(const OptionInfo& option, const std::string& value, CliOptions* o, std::string* why);

// One option of the command: everything about it is said here, once.
struct OptionInfo {
    const char* name;
    bool takesValue;
    For rule;
    Apply apply;
    // Member pointers let an entry name the field it fills: flag for Flag entries, setting for
    // Setting entries, file for File entries; the others stay null.
    bool CliOptions::*flag = nullptr;         // a flag of the command's own
    int vd_options::*setting = nullptr;       // a flag of the library's options
    std::string CliOptions::*file = nullptr;  // the option names a file or folder: where its name goes
    bool written = false;                     // that file or folder is written
    bool oneFile = false;                     // it names one file, which the batch form has no place for
};

bool ParseDouble(const std::string& text, double* value)
{
    // An empty text is refused before strtod, which would otherwise read nothing and leave 0.
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    *value = std::strtod(text.c_str(), &end);
    // Refuses values out of range (strtod sets ERANGE, as for 1e400), trailing characters such as
    // "0.5x", and infinities or NaN.
    return errno == 0 && *end == '\0' && std::isfinite(*value);
}

bool ParseWhole(const std::string& text, uint64_t max, uint64_t* value)
{
    // Only plain digits are allowed, with no sign or blanks; at most 19 digits keeps the value
    // under 2^64, so strtoull cannot overflow before the max check.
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
        // The first three parts end at a comma and the fourth at the end of the text:
        // "10,20,30,40" gives 10, 20, 30 and 40, while "1,2,3,4,5" fails because "4,5" is not a
        // number.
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

bool IsNot(const std::string& value, const std::string& what, std::string* why)
{
    *why = "'" + value + "' is not " + what;
    return false;
}

bool SetFlag(const OptionInfo& option, const std::string&, CliOptions* o, std::string*)
{
    // Flag entries set a bool of CliOptions; Setting entries set an int of the library's options
    // to 1.
    if (option.flag != nullptr) {
        o->*option.flag = true;
    } else {
        o->compare.*option.setting = 1;
    }
    return true;
}

bool SetFile(const OptionInfo& option, const std::string& value, CliOptions* o, std::string* why)
{
    // E.g. "--out=" gives an empty value, which is refused here instead of being taken as no file.
    if (value.empty()) {
        *why = "the file name is empty";
        return false;
    }
    o->*option.file = value;
    return true;
}

bool SetRule(const OptionInfo&, const std::string& value, CliOptions* o, std::string* why)
{
    if (value != "color" && value != "assistant") {
        return IsNot(value, "a rule (color or assistant)", why);
    }
    o->compare.rule = value == "color" ? VD_RULE_COLOR : VD_RULE_ASSISTANT;
    // Recorded so CheckForm can tell an explicit --rule color from the default.
    o->ruleGiven = true;
    return true;
}

// A number from 0 to 1 into `setting`.
bool SetShare(const std::string& value, double* setting, std::string* why)
{
    double share = 0;
    if (!ParseDouble(value, &share) || share < 0 || share > 1) {
        return IsNot(value, "a number from 0 to 1", why);
    }
    *setting = share;
    return true;
}

bool SetThreshold(const OptionInfo&, const std::string& value, CliOptions* o, std::string* why)
{
    return SetShare(value, &o->compare.threshold, why);
}

bool SetDiffColor(const OptionInfo&, const std::string& value, CliOptions* o, std::string* why)
{
    // The '#' is optional: "#ff8000" and "ff8000" both give 0xFF8000, and stoul cannot fail after
    // the six-digit check.
    const std::string hex = !value.empty() && value[0] == '#' ? value.substr(1) : value;
    const bool digits =
        hex.size() == 6 && hex.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
    if (!digits) {
        return IsNot(value, "a colour #RRGGBB", why);
    }
    o->compare.diff_color = static_cast<uint32_t>(std::stoul(hex, nullptr, 16));
    return true;
}

bool SetDiffOverlay(const OptionInfo&, const std::string& value, CliOptions* o, std::string* why)
{
    return SetShare(value, &o->compare.diff_overlay, why);
}

bool SetGap(const OptionInfo&, const std::string& value, CliOptions* o, std::string* why)
{
    uint64_t gap = 0;
    if (!ParseWhole(value, VD_MAX_GAP, &gap)) {
        return IsNot(value, "a whole number of pixels from 0 to " + std::to_string(VD_MAX_GAP), why);
    }
    o->compare.gap = static_cast<int32_t>(gap);
    return true;
}

bool SetMinPixels(const OptionInfo&, const std::string& value, CliOptions* o, std::string* why)
{
    // Parsed straight into the option; the limit keeps the value within int64_t.
    if (!ParseWhole(value, std::numeric_limits<int64_t>::max(), &o->compare.min_pixels)) {
        return IsNot(value, "a whole number of pixels", why);
    }
    return true;
}

bool AddIgnored(const OptionInfo&, const std::string& value, CliOptions* o, std::string* why)
{
    vd_rect rect;
    if (!ParseRect(value, &rect)) {
        return IsNot(value, "X,Y,W,H (whole numbers, W and H at least 1)", why);
    }
    o->ignored.push_back(rect);
    return true;
}

// A number of bytes, whole, with K, M or G (KiB, MiB, GiB; "KB", "KiB"
// and the like too) after it or none.
bool SetMaxMemory(const OptionInfo&, const std::string& value, CliOptions* o, std::string* why)
{
    // The unit is everything from the first non-digit on, matched without regard to case.
    const size_t digits = value.find_first_not_of("0123456789");
    std::string unit = digits == std::string::npos ? "" : value.substr(digits);
    for (char& c : unit) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    const int shift = unit.empty() || unit == "B"                    ? 0
                      : unit == "K" || unit == "KB" || unit == "KIB" ? 10
                      : unit == "M" || unit == "MB" || unit == "MIB" ? 20
                      : unit == "G" || unit == "GB" || unit == "GIB" ? 30
                                                                     : -1;
    uint64_t count = 0;
    // The count is capped at 2^(62 - shift) so the shifted size stays at most 2^62: "512M" gives
    // 512 << 20 = 536870912 bytes and "2g" gives 2 << 30. Zero, a bare unit such as "M", and
    // "1.5G" (unit ".5G") are all refused.
    if (shift < 0 || !ParseWhole(value.substr(0, digits), (uint64_t{1} << (62 - shift)), &count) ||
        count == 0) {
        return IsNot(value, "a size in bytes above 0 (with K, M or G: 512M, 2G)", why);
    }
    o->compare.max_memory = count << shift;
    return true;
}

// I/N: the I-th of N shares, I from 1 to N.
bool SetShard(const OptionInfo&, const std::string& value, CliOptions* o, std::string* why)
{
    const size_t slash = value.find('/');
    uint64_t index = 0, count = 0;
    // Both numbers are capped at 2^20; "3/8" is taken, while "0/4" and "5/4" are refused.
    if (slash == std::string::npos || !ParseWhole(value.substr(0, slash), 1u << 20, &index) ||
        !ParseWhole(value.substr(slash + 1), 1u << 20, &count) || index < 1 || index > count) {
        return IsNot(value, "I/N, the I-th of N shares (1 <= I <= N)", why);
    }
    o->shardIndex = static_cast<int>(index);
    o->shardCount = static_cast<int>(count);
    return true;
}

OptionInfo Flag(const char* name, For rule, bool CliOptions::*flag)
{
    // Aggregate initialisation sets the first four fields; the member pointers start null and each
    // builder fills only the one it needs.
    OptionInfo o{name, false, rule, SetFlag};
    o.flag = flag;
    return o;
}

OptionInfo Setting(const char* name, For rule, int vd_options::*setting)
{
    OptionInfo o{name, false, rule, SetFlag};
    o.setting = setting;
    return o;
}

OptionInfo Value(const char* name, For rule, Apply apply)
{
    return OptionInfo{name, true, rule, apply};
}

OptionInfo File(const char* name, For rule, std::string CliOptions::*file, bool written, bool oneFile = false)
{
    OptionInfo o{name, true, rule, SetFile};
    o.file = file;
    o.written = written;
    o.oneFile = oneFile;
    return o;
}

const std::vector<OptionInfo>& Options()
{
    // Built once on first use; FindOption hands out pointers into it that stay valid for the rest
    // of the run. Names are matched exactly, and "-h" is a second entry for help.
    static const std::vector<OptionInfo> kOptions = {
        Flag("--json", For::kBoth, &CliOptions::json),
        Flag("--help", For::kBoth, &CliOptions::help),
        Flag("-h", For::kBoth, &CliOptions::help),
        Flag("--batch", For::kColor, &CliOptions::batch),
        Value("--rule", For::kBoth, SetRule),
        Value("--max-memory", For::kBoth, SetMaxMemory),
        Setting("--same-size", For::kBoth, &vd_options::same_size),
        Value("--threshold", For::kColor, SetThreshold),
        Setting("--include-aa", For::kColor, &vd_options::include_anti_aliased),
        Setting("--count-moved-edges", For::kColor, &vd_options::count_moved_edges),
        Setting("--diff-mask", For::kColor, &vd_options::diff_mask),
        Value("--diff-color", For::kColor, SetDiffColor),
        Value("--diff-overlay", For::kColor, SetDiffOverlay),
        Setting("--diff-lines", For::kColor, &vd_options::capture_diff_lines),
        Setting("--diff-cols", For::kColor, &vd_options::capture_diff_cols),
        Value("--gap", For::kColor, SetGap),
        Value("--min-pixels", For::kColor, SetMinPixels),
        Value("--ignore", For::kColor, AddIgnored),
        File("--mask", For::kColor, &CliOptions::mask, false),
        File("--annotate", For::kBoth, &CliOptions::annotate, true, true),
        File("--diff", For::kColor, &CliOptions::diff, true, true),
        File("--marks", For::kAssistant, &CliOptions::marks, true),
        File("--diffmap", For::kAssistant, &CliOptions::diffMap, true),
        File("--overlay", For::kAssistant, &CliOptions::overlay, true),
        File("--out", For::kBatch, &CliOptions::outDir, true),
        File("--report", For::kBatch, &CliOptions::reportDir, true),
        File("--junit", For::kBatch, &CliOptions::junit, true),
        File("--reg-json", For::kBatch, &CliOptions::regJson, true),
        Value("--shard", For::kBatch, SetShard),
    };
    return kOptions;
}

const OptionInfo* FindOption(const std::string& name)
{
    for (const OptionInfo& option : Options()) {
        if (name == option.name) {
            return &option;
        }
    }
    return nullptr;
}

// The options given fit the rule and the form: false names the first that does not.
bool CheckFit(const CliOptions& o, const std::vector<const OptionInfo*>& given, std::string* error)
{
    for (const OptionInfo* option : given) {
        const std::string name = option->name;
        // kBoth entries pass every rule test; the others are checked against the rule in force
        // after CheckForm and against --batch.
        if (option->rule == For::kColor && !o.ColorRule()) {
            *error = name + " applies to --rule color only";
            return false;
        }
        if (option->rule == For::kAssistant && o.ColorRule()) {
            *error = name + " applies to --rule assistant only";
            return false;
        }
        if (option->rule == For::kBatch && !o.batch) {
            *error = name + " applies to --batch only";
            return false;
        }
        // Options that name one output file are refused with --batch, which writes many pictures.
        if (o.batch && option->oneFile) {
            *error = name + " names one file; with --batch, --out DIR and --report DIR take the pictures";
            return false;
        }
    }
    // In the two-picture form --diff-mask has nothing to draw on without --diff; in the batch form
    // it is allowed without it.
    if (o.compare.diff_mask && o.diff.empty() && !o.batch) {
        *error = "--diff-mask draws the picture of --diff, which is not asked for";
        return false;
    }
    return true;
}

// Takes the argument at args[*i] (and its value, which may follow it) into
// the options; `given` collects the options seen.
bool TakeArgument(const std::vector<std::string>& args, size_t* i, CliOptions* o,
                  std::vector<const OptionInfo*>* given, std::string* error)
{
    std::string arg = args[*i];
    // Anything not starting with '-', and a lone "-", is an input; a third input is refused.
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
    // Only long options take "=value"; "-h=1" is looked up whole and reported as unknown.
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
    // Recorded before its value is checked. Repeats are kept, and a later value overwrites an
    // earlier one, except for --ignore, which adds a rectangle each time.
    given->push_back(option);
    if (!option->takesValue && inlineValue) {
        *error = arg + " takes no value";
        return false;
    }
    if (option->takesValue && !inlineValue) {
        if (*i + 1 >= args.size()) {
            *error = arg + " needs a value";
            return false;
        }
        // The next argument is taken as the value whatever it looks like, so "--rule --json"
        // reports that --json is not a rule.
        value = args[++*i];
    }
    std::string why;
    if (!option->apply(*option, value, o, &why)) {
        *error = arg + ": " + why;
        return false;
    }
    return true;
}

// The inputs make a form: one capture, two pictures, or two folders.
bool CheckForm(CliOptions* o, std::string* error)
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
        // Only an explicit --rule color is refused; with no --rule, a single capture is switched
        // to the assistant rule.
        if (o->ruleGiven && o->ColorRule()) {
            *error = "--rule color compares two pictures; a single capture is read by --rule assistant";
            return false;
        }
        o->compare.rule = VD_RULE_ASSISTANT;
    }
    return true;
}

}  // namespace

bool ParseOptions(const std::vector<std::string>& args, CliOptions* o, std::string* error)
{
    // Starts from the library's defaults so that options not given keep them.
    vd_default_options(&o->compare);
    std::vector<const OptionInfo*> given;
    for (size_t i = 0; i < args.size(); ++i) {
        if (!TakeArgument(args, &i, o, &given, error)) {
            return false;
        }
    }
    // --help skips every later check, so it succeeds with no pictures and with options of either
    // rule.
    if (o->help) {
        return true;
    }
    if (!o->ignored.empty()) {
        // These point into o->ignored and o->mask, so those must not change while compare is in
        // use.
        o->compare.ignore = o->ignored.data();
        o->compare.ignore_count = o->ignored.size();
    }
    if (!o->mask.empty()) {
        o->compare.mask_path = o->mask.c_str();
    }
    return CheckForm(o, error) && CheckFit(*o, given, error);
}

std::vector<std::pair<std::string, std::string>> OutputsOf(const CliOptions& o)
{
    std::vector<std::pair<std::string, std::string>> outputs;
    for (const OptionInfo& option : Options()) {
        // Lists written files and folders as option name and path, in table order, skipping
        // options that were not given.
        if (option.written && !(o.*option.file).empty()) {
            outputs.emplace_back(option.name, o.*option.file);
        }
    }
    return outputs;
}
