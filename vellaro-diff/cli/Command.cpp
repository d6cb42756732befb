/*
 * Runs one command line. A merge goes straight to RunMerge. Otherwise the options are parsed, help
 * is answered, any picture named "-" is bound to the supplied byte blobs, and the outputs are
 * checked against every file read. The run then goes to a BatchForm or a SingleForm through
 * RunForm. Guarded turns an out-of-memory exception into a too-large trouble when exceptions are
 * built in. RunCommand, the one entry point, adds the trouble JSON to standard output under
 * --json.
 */
#include "vellaro-diff/cli/Command.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <utility>

#include "vellaro-diff/cli/BatchForm.h"
#include "vellaro-diff/cli/MergeCommand.h"
#include "vellaro-diff/cli/Options.h"
#include "vellaro-diff/cli/OutputFiles.h"
#include "vellaro-diff/cli/Run.h"
#include "vellaro-diff/cli/SingleForm.h"

namespace {

// A number of vellaro_diff.h as the help writes it.
#define VD_TEXT(number) VD_TEXT_OF(number)
// The two levels let the argument be macro-expanded before # makes it a string literal. Thus
// VD_TEXT(VD_MAX_GAP) gives the constant's value, not the text VD_MAX_GAP.
#define VD_TEXT_OF(number) #number

const char kUsage[] =
    "usage: vellaro-diff LEFT RIGHT [options]\n"
    "       vellaro-diff --batch LEFT_DIR RIGHT_DIR [--out DIR] [--report DIR] [--junit FILE]\n"
    "                    [--reg-json FILE] [--shard I/N] [options]\n"
    "       vellaro-diff merge OUT SHARD_DIR...\n"
    "       vellaro-diff CAPTURE [--rule assistant options]\n"
    "       vellaro-diff --self-check   (a comparison with a known answer, in memory)\n";

// The VD_TEXT pieces are adjacent string literals joined at compile time, so the defaults the help
// shows follow vellaro_diff.h's constants.
const char kHelp[] =
    "\n"
    "Two pictures are compared by colour (--rule color, the default): a pixel\n"
    "differs when the YIQ colour distance between the two pictures' pixels is\n"
    "above the threshold, in either direction. Pixels with alpha are laid over\n"
    "a backdrop first, dark or light by their place (as pixelmatch 7 does), so\n"
    "alpha alone is a change. Pixels on anti-aliased edges (a slope of\n"
    "brightness next to a flat area of both pictures, in either picture) are\n"
    "not counted unless --include-aa.\n"
    "Differing pixels that touch, or lie at most --gap pixels apart, form one\n"
    "region. One line per region, most pixels first:\n"
    "  L T R B PIXELS CX CY MAX MEAN KIND\n"
    "(inclusive box, differing pixels, click point on one of them, largest and\n"
    "mean distance from 0 to 1, and KIND: changed, or only-left / only-right for\n"
    "what only one picture has when the sizes differ), then one line\n"
    "  # N of M pixels differ (P %), A anti-aliased, R regions\n"
    "\n"
    "  --threshold T     0 to 1, the share of the largest distance a pixel must\n"
    "                    exceed (default " VD_TEXT(VD_DEFAULT_THRESHOLD) ")\n"
    "  --include-aa      count anti-aliased pixels as differences\n"
    "  --count-moved-edges  an edge that moved by half a pixel or more is a\n"
    "                    change, not anti-aliasing (text shifted by a pixel is\n"
    "                    found)\n"
    "  --gap N           unchanged pixels a region may bridge, up to " VD_TEXT(VD_MAX_GAP) "\n"
    "                    (default " VD_TEXT(VD_DEFAULT_GAP) ")\n"
    "  --min-pixels N    list regions of at least N pixels (default " VD_TEXT(VD_DEFAULT_MIN_PIXELS) ")\n"
    "  --ignore X,Y,W,H  leave a rectangle out (may be repeated)\n"
    "  --mask FILE       compare only where this picture (the left picture's\n"
    "                    size) is not black\n"
    "  --same-size       pictures of different sizes are trouble; otherwise the\n"
    "                    common area is compared and the rest listed as regions\n"
    "  --json            print one JSON object (with a version field) instead\n"
    "  --max-memory SIZE  the memory the pictures may take (default 1G; K, M, G\n"
    "                    for KiB, MiB, GiB): larger ones are compared a band of\n"
    "                    rows at a time by colour, and the rest is trouble\n"
    "  --diff FILE       the pixel difference picture: the left picture washed\n"
    "                    out, differences red, anti-aliased pixels yellow\n"
    "  --diff-mask       the difference picture as a mask: differences red, the\n"
    "                    rest see-through (PNG)\n"
    "  --diff-color #RRGGBB  the differences' colour in the difference picture\n"
    "  --diff-overlay F  how much white lies over the picture behind them, 0 to 1\n"
    "                    (default " VD_TEXT(VD_DEFAULT_DIFF_OVERLAY) ")\n"
    "  --diff-lines      list the rows that hold a difference (with --json,\n"
    "                    \"diffLines\"; else a line \"# lines 3,4,9\")\n"
    "  --diff-cols       and the columns (\"diffCols\", \"# cols ...\")\n"
    "  --annotate FILE   the left picture with each region boxed, ranked and its\n"
    "                    click point marked\n"
    "Exit status: 0 no pixel differs (outside what is left out), 1 something\n"
    "differs, 2 trouble (a bad argument, an unreadable file, an output that\n"
    "cannot be written). On trouble one line goes to standard error and no\n"
    "output file is written; with --json, standard output has one object too:\n"
    "  {\"trouble\": KIND, \"message\": ..., \"input\": left, right, mask, output\n"
    "  or null, \"file\": the file it names or null}, KIND one of layout-diff,\n"
    "  file-not-exists, unreadable, too-large, cannot-write, bad-argument.\n"
    "\n"
    "--batch compares every picture under LEFT_DIR (.png, .jpg, .jpeg, .webp,\n"
    ".tif, .tiff, .bmp) with the file of the same relative name under RIGHT_DIR,\n"
    "on all cores, and prints one JSON line per pair (status same, different,\n"
    "only-left, only-right or trouble) and a summary line. --out DIR takes the\n"
    "difference pictures, --report DIR one HTML page with the differing pairs\n"
    "first (a TIFF shown as PNG). Exit status as above.\n"
    "For CI, LEFT_DIR being the expected pictures and RIGHT_DIR the actual ones:\n"
    "  --junit FILE      JUnit XML, a test case per pair: a changed, new or\n"
    "                    deleted picture fails (a changed one naming its\n"
    "                    regions), trouble is an error\n"
    "  --reg-json FILE   reg-cli's reg.json (failed, new, deleted, passed items)\n"
    "  --shard I/N       only every N-th pair of the sorted names, from the I-th\n"
    "                    on, so that N machines share the pairs\n"
    "merge OUT SHARD_DIR... joins the shards: each SHARD_DIR holds a shard's\n"
    "output as results.jsonl and, if asked for, its --report folder as report/;\n"
    "OUT receives results.jsonl, junit.xml, reg.json and report/ as one run over\n"
    "all the pairs gives them.\n"
    "\n"
    "--rule assistant is the assistant's own rule: a mark where the left picture\n"
    "is brighter, a 3 x 3 vote, regions grown downward; regions of 16 pixels or\n"
    "more, largest first, one per line: L T R B AREA CX CY (click point relative\n"
    "to the window for a CAPTURE of the whole game window, in the pictures' own\n"
    "coordinates for a pair of equal size). It is the rule for one capture.\n"
    "  --json --annotate FILE as above; --marks FILE and --diffmap FILE the mark\n"
    "  image and the difference map (PGM, or PNG), --overlay FILE the composite\n"
    "  the overlay shows (BMP, or PNG).\n"
    "Exit status: 0 no difference region, 1 regions found, 2 trouble.\n"
    "\n";

// One of these two notes ends the help, chosen at run time by whether vd_reads_png reports PNG
// support.
const char kPngNote[] =
    "Inputs are PNG, JPEG, WebP, TIFF (its first page) or BMP, told apart by their\n"
    "first bytes, up to " VD_TEXT(VD_MAX_SIDE) " pixels on a side; pictures are written\n"
    "as PNG when FILE ends in .png, else BMP.\n";
const char kBmpOnlyNote[] = "This build reads and writes BMP only (it was built without libdeflate).\n";

// The pictures named "-" take their bytes from `blobs`, in order: the
// inputs', then the mask's.
bool TakeBytes(const CliOptions& options, const std::vector<Bytes>& blobs, GivenBytes* given,
               std::string* error)
{
    // `next` walks the blobs in step with the "-" names as they are met: left, then right, then
    // mask. With left and mask both "-", blobs[0] goes to the left picture and blobs[1] to the
    // mask. Blobs beyond those used are ignored.
    size_t next = 0;
    Bytes* inputs[2] = {&given->left, &given->right};
    std::vector<std::pair<const std::string*, Bytes*>> named;
    // Only the first two inputs can take bytes; with a single input, as for a capture, only the
    // left one is paired.
    for (size_t i = 0; i < options.inputs.size() && i < 2; ++i) {
        named.emplace_back(&options.inputs[i], inputs[i]);
    }
    named.emplace_back(&options.mask, &given->mask);
    for (const auto& [name, bytes] : named) {
        if (*name != "-") {
            continue;
        }
        // A batch's inputs are folders, so any "-" in a batch, the mask's included, is an argument
        // error.
        if (options.batch) {
            *error = "--batch compares folders, not pictures given as bytes";
            return false;
        }
        if (next == blobs.size()) {
            *error = "no bytes for the picture named -";
            return false;
        }
        *bytes = blobs[next++];
    }
    // An empty input list skips this loop, so inputs[0] is read only when it exists. A mix such as
    // "-" for left and a file for right is refused here, after a blob was already bound; the false
    // return discards that binding with the run.
    for (const std::string& input : options.inputs) {
        if ((input == "-") != (options.inputs[0] == "-")) {
            *error = "the pictures are either all files or all given as bytes";
            return false;
        }
    }
    return true;
}

Outcome Run(const std::vector<std::string>& args, const std::vector<Bytes>& blobs)
{
    // merge is recognized before option parsing, since it takes its own arguments. Only the first
    // argument selects it.
    if (!args.empty() && args[0] == "merge") {
        return RunMerge(std::vector<std::string>(args.begin() + 1, args.end()));
    }
    CliOptions options;
    std::string error;
    if (!ParseOptions(args, &options, &error)) {
        return BadArgument(error);
    }
    if (options.help) {
        Outcome help;
        // Help is the usage, the long help and the build's note, with exit status 0 and no
        // comparison.
        help.out = std::string(kUsage) + kHelp + (vd_reads_png() ? kPngNote : kBmpOnlyNote);
        return help;
    }
    GivenBytes given;
    if (!TakeBytes(options, blobs, &given, &error)) {
        return BadArgument(error);
    }
    // The mask counts among the files read, so an output that names the mask's path is checked as
    // well as one naming a picture.
    std::vector<std::string> reads = options.inputs;
    if (!options.mask.empty()) {
        reads.push_back(options.mask);
    }
    if (!OutputsAreDistinct(OutputsOf(options), reads, &error)) {
        return BadArgument(error);
    }
    // The batch form gets no bytes, because TakeBytes has already refused "-" in a batch.
    if (options.batch) {
        BatchForm batch(options);
        return RunForm(batch);
    }
    SingleForm single(options);
    // The bytes must be set before RunForm, which prepares the jobs from them.
    single.SetBytes(given);
    return RunForm(single);
}

Outcome Guarded(const std::vector<std::string>& args, const std::vector<Bytes>& blobs)
{
#if defined(__cpp_exceptions)
    // Only std::bad_alloc is caught. It becomes a too-large trouble about the request as a whole,
    // with no input and no file named, and other exceptions pass on.
    try {
        return Run(args, blobs);
    } catch (const std::bad_alloc&) {
        RunTrouble trouble;
        trouble.Say(VD_TROUBLE_TOO_LARGE, "", "", "out of memory");
        return TroubleOutcome(trouble);
    }
#else
    return Run(args, blobs);
#endif
}

}  // namespace

Outcome RunCommand(const std::vector<std::string>& args, const std::vector<Bytes>& blobs)
{
    Outcome outcome = Guarded(args, blobs);
    // With --json, trouble is an object on standard output as well: a
    // program reads its kind there, whatever the argument it concerns.
    const bool json = std::find(args.begin(), args.end(), "--json") != args.end();
    // The search is over the raw arguments, so --json counts even when parsing failed or in a
    // merge. An outcome that has already printed something keeps its output unchanged.
    if (json && outcome.status == kExitTrouble && outcome.out.empty()) {
        outcome.out = TroubleJson(outcome.trouble);
    }
    return outcome;
}
