#include "vellaro-diff/cli/Command.h"

#include <cstdio>
#include <utility>
#include <new>

#include "vellaro-diff/cli/BatchForm.h"
#include "vellaro-diff/cli/Options.h"
#include "vellaro-diff/cli/OutputFiles.h"
#include "vellaro-diff/cli/Run.h"
#include "vellaro-diff/cli/SingleForm.h"

namespace {

const char kUsage[] =
    "usage: vellaro-diff LEFT RIGHT [options]\n"
    "       vellaro-diff --batch LEFT_DIR RIGHT_DIR [--out DIR] [--report DIR] [options]\n"
    "       vellaro-diff CAPTURE [--rule assistant options]\n";

const char kHelp[] =
    "\n"
    "Two pictures are compared by colour (--rule color, the default): a pixel\n"
    "differs when the YIQ colour distance between the two pictures' pixels is\n"
    "above the threshold, in either direction. Pixels with alpha are laid over\n"
    "white first. Pixels on anti-aliased edges (a slope of brightness next to a\n"
    "flat area of both pictures, in either picture) are not counted unless\n"
    "--include-aa.\n"
    "Differing pixels that touch, or lie at most --gap pixels apart, form one\n"
    "region. One line per region, most pixels first:\n"
    "  L T R B PIXELS CX CY MAX MEAN KIND\n"
    "(inclusive box, differing pixels, click point on one of them, largest and\n"
    "mean distance from 0 to 1, and KIND: changed, or only-left / only-right for\n"
    "what only one picture has when the sizes differ), then one line\n"
    "  # N of M pixels differ (P %), A anti-aliased, R regions\n"
    "\n"
    "  --threshold T     0 to 1, the share of the largest distance a pixel must\n"
    "                    exceed (default 0.1)\n"
    "  --include-aa      count anti-aliased pixels as differences\n"
    "  --count-moved-edges  an edge that moved by half a pixel or more is a\n"
    "                    change, not anti-aliasing (text shifted by a pixel is\n"
    "                    found)\n"
    "  --gap N           unchanged pixels a region may bridge (default 4)\n"
    "  --min-pixels N    list regions of at least N pixels (default 1)\n"
    "  --ignore X,Y,W,H  leave a rectangle out (may be repeated)\n"
    "  --mask FILE       compare only where this picture (the left picture's\n"
    "                    size) is not black\n"
    "  --same-size       pictures of different sizes are trouble; otherwise the\n"
    "                    common area is compared and the rest listed as regions\n"
    "  --json            print one JSON object (with a version field) instead\n"
    "  --diff FILE       the pixel difference picture: the left picture washed\n"
    "                    out, differences red, anti-aliased pixels yellow\n"
    "  --diff-mask       the difference picture as a mask: differences red, the\n"
    "                    rest see-through (PNG)\n"
    "  --annotate FILE   the left picture with each region boxed, ranked and its\n"
    "                    click point marked\n"
    "Exit status: 0 no pixel differs (outside what is left out), 1 something\n"
    "differs, 2 trouble (a bad argument, an unreadable file, an output that\n"
    "cannot be written). On trouble one line goes to standard error and no\n"
    "output file is written.\n"
    "\n"
    "--batch compares every PNG or BMP under LEFT_DIR with the file of the same\n"
    "relative name under RIGHT_DIR, on all cores, and prints one JSON line per\n"
    "pair (status same, different, only-left, only-right or trouble) and a\n"
    "summary line. --out DIR takes the difference pictures, --report DIR one\n"
    "HTML page with the differing pairs first. Exit status as above.\n"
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

const char kPngNote[] =
    "Inputs are PNG or BMP, told apart by their first bytes, up to 16384 pixels\n"
    "on a side; pictures are written as PNG when FILE ends in .png, else BMP.\n";
const char kBmpOnlyNote[] = "This build reads and writes BMP only (it was built without libdeflate).\n";

// The pictures named "-" take their bytes from `blobs`, in order: the
// inputs', then the mask's.
bool TakeBytes(const CliOptions& options, const std::vector<Bytes>& blobs, GivenBytes* given,
               std::string* error)
{
    size_t next = 0;
    Bytes* inputs[2] = {&given->left, &given->right};
    std::vector<std::pair<const std::string*, Bytes*>> named;
    for (size_t i = 0; i < options.inputs.size() && i < 2; ++i) {
        named.emplace_back(&options.inputs[i], inputs[i]);
    }
    named.emplace_back(&options.mask, &given->mask);
    for (const auto& [name, bytes] : named) {
        if (*name != "-") {
            continue;
        }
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
    std::vector<char*> argv;
    static char name[] = "vellaro-diff";
    argv.push_back(name);
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    CliOptions options;
    std::string error;
    if (!ParseOptions(static_cast<int>(argv.size()), argv.data(), &options, &error)) {
        return Trouble("", error);
    }
    if (options.help) {
        Outcome help;
        help.out = std::string(kUsage) + kHelp + (vd_reads_png() ? kPngNote : kBmpOnlyNote);
        return help;
    }
    GivenBytes given;
    if (!TakeBytes(options, blobs, &given, &error)) {
        return Trouble("", error);
    }
    std::vector<std::string> reads = options.inputs;
    if (!options.mask.empty()) {
        reads.push_back(options.mask);
    }
    if (!OutputsAreDistinct(OutputsOf(options), reads, &error)) {
        return Trouble("", error);
    }
    if (options.batch) {
        BatchForm batch(options);
        return RunForm(batch);
    }
    SingleForm single(options);
    single.SetBytes(given);
    return RunForm(single);
}

}  // namespace

Outcome RunCommand(const std::vector<std::string>& args, const std::vector<Bytes>& blobs)
{
#if defined(__cpp_exceptions)
    try {
        return Run(args, blobs);
    } catch (const std::bad_alloc&) {
        return Trouble("", "out of memory");
    }
#else
    return Run(args, blobs);
#endif
}
