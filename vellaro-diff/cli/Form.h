// A form of the command: one capture, one pair, or two folders of pairs.
// Every form runs through the same steps (Run.h); a form says only what its
// comparisons are, what each writes and what it prints.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "vellaro-diff/api/vellaro_diff.h"
#include "vellaro-diff/cli/OutputFiles.h"

struct ResultDeleter {
    void operator()(vd_result* r) const { vd_free_result(r); }
};
using ResultPtr = std::unique_ptr<vd_result, ResultDeleter>;

// The exit status of the command, as diff and cmp have it.
enum ExitStatus { kExitSame = VD_SAME, kExitDifferent = VD_DIFFERENT, kExitTrouble = VD_TROUBLE };

// What one side of a pair of folders has.
enum class Sides { kBoth, kOnlyLeft, kOnlyRight };

// An input given as its encoded bytes rather than a file's name.
struct Bytes {
    const uint8_t* data = nullptr;
    size_t size = 0;
    bool Given() const { return data != nullptr; }
};

// The pictures of one comparison given as bytes, where they are.
struct GivenBytes {
    Bytes left;
    Bytes right;
    Bytes mask;
};

// One comparison of a run.
struct Job {
    std::string name;  // the pair's relative name in a batch; empty otherwise
    std::string left;  // the pictures' paths (with bytes, their names); `right` empty for a capture
    std::string right;
    Bytes leftBytes;  // where given, the pictures themselves
    Bytes rightBytes;
    Sides sides = Sides::kBoth;
    ResultPtr result;  // null until compared, or when memory ran out
    bool outOfMemory = false;
};

// Trouble that ends a run: its kind (VD_TROUBLE_*), which input or output
// it concerns ("left", "right", "mask", "output", or "" for the request as
// a whole), the file or picture it names, and what is wrong.
struct RunTrouble {
    int kind = VD_TROUBLE_NONE;
    const char* input = "";
    std::string where;
    std::string problem;

    // Sets every part and returns false, for `return trouble->Say(...)`.
    bool Say(int k, const char* in, std::string at, std::string what)
    {
        kind = k;
        input = in;
        where = std::move(at);
        problem = std::move(what);
        return false;
    }
};

// What a run says: its exit status, what goes to standard output and
// standard error, and on trouble what it was.
struct Outcome {
    int status = 0;
    std::string out;
    std::string err;
    RunTrouble trouble;
};

class Form {
public:
    virtual ~Form() = default;

    // The comparisons, and any folder the run fills; false (and why) when
    // they cannot be listed.
    virtual bool Prepare(std::vector<Job>* jobs, OutputSet* outputs, RunTrouble* trouble) = 0;
    // How many comparisons run at once, and the threads each may use.
    virtual int Workers(size_t jobs) const = 0;
    virtual vd_options OptionsFor(const Job& job) const = 0;
    // Stages what one compared job writes (called from several workers at
    // once in a batch); false (and why) when it cannot be written.
    virtual bool Stage(size_t index, Job* job, OutputSet* outputs, RunTrouble* trouble) = 0;
    // Stages what the whole run writes once every job is done.
    virtual bool Finish(const std::vector<Job>& jobs, OutputSet* outputs, RunTrouble* trouble) = 0;
    // The jobs' findings as printed, and the exit status.
    virtual Outcome Print(const std::vector<Job>& jobs) const = 0;
};
