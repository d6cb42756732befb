// vellaro-diff: finds the differences between two pictures by the assistant's
// rules, in a saved capture of the whole game window or in any two pictures
// of equal size, and prints the regions largest first.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tools/vellaro-diff/Annotation.h"
#include "tools/vellaro-diff/BmpReader.h"
#include "tools/vellaro-diff/DiffReport.h"
#include "tools/vellaro-diff/PictureFile.h"
#include "tools/vellaro-diff/PngCodec.h"

namespace {

// As diff and cmp: no difference, differences, trouble.
constexpr int kExitSame = 0;
constexpr int kExitDifferent = 1;
constexpr int kExitTrouble = 2;

const char kUsage[] =
    "usage: vellaro-diff CAPTURE [options]\n"
    "       vellaro-diff LEFT RIGHT [options]\n"
    "options: [--json] [--annotate FILE] [--marks FILE] [--diffmap FILE] [--overlay FILE] [--help]\n";

const char kHelp[] =
    "\n"
    "CAPTURE is a capture of the whole game window, analysed as the assistant's\n"
    "pass does; LEFT and RIGHT are any two pictures of equal size, at most\n"
    "16384 x 16384. A region is where the left picture is brighter than the\n"
    "right one, after a 3 x 3 vote, grown downward; regions of 16 pixels or more\n"
    "are printed largest first, one per line:\n"
    "  L T R B AREA CX CY\n"
    "(inclusive box in picture coordinates, ordering area, click point: relative\n"
    "to the window for a capture, in the pictures' own coordinates for a pair).\n"
    "\n"
    "  --json           print the same as JSON\n"
    "  --annotate FILE  the left picture with each region boxed, ranked and its\n"
    "                   click point marked\n"
    "  --marks FILE     the mark image (PGM, or PNG when FILE ends in .png)\n"
    "  --diffmap FILE   the difference map after the vote (PGM or PNG)\n"
    "  --overlay FILE   the composite the overlay shows (BMP or PNG)\n"
    "\n"
    "Exit status: 0 no difference region, 1 regions found, 2 trouble (an\n"
    "unreadable file, sizes that differ, a picture too large); on trouble one\n"
    "line goes to standard error and no output file is written.\n";

const char kPngNote[] =
    "Inputs are PNG or BMP; --annotate writes PNG (or BMP when FILE does not end in .png).\n";
const char kBmpOnlyNote[] =
    "This build reads and writes BMP only (it was built without libpng); --annotate writes BMP.\n";

struct Options {
    std::vector<std::string> inputs;
    bool json = false;
    bool help = false;
    std::string marks;
    std::string diffMap;
    std::string overlay;
    std::string annotate;
};

bool ParseArgs(int argc, char** argv, Options* options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        std::string* target = nullptr;
        if (arg == "--json") {
            options->json = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            options->help = true;
            continue;
        }
        if (arg == "--marks") {
            target = &options->marks;
        } else if (arg == "--diffmap") {
            target = &options->diffMap;
        } else if (arg == "--overlay") {
            target = &options->overlay;
        } else if (arg == "--annotate") {
            target = &options->annotate;
        } else if (!arg.empty() && arg[0] == '-') {
            return false;
        } else if (options->inputs.size() < 2) {
            options->inputs.push_back(arg);
            continue;
        } else {
            return false;
        }
        if (i + 1 >= argc) {
            return false;
        }
        *target = argv[++i];
    }
    return options->help || !options->inputs.empty();
}

// What the analysis found, and the left picture when an output needs it.
struct Analysis {
    DiffReport report;
    Picture left;
};

// Trouble with one of the inputs: the file and what is wrong with it.
struct Trouble {
    std::string where;
    std::string problem;
};

struct LoadedPicture {
    PairPicture picture;
    std::string problem;
    bool ok = false;
};

LoadedPicture LoadPicture(const std::string& path, bool keepColors)
{
    LoadedPicture loaded;
    std::vector<uint8_t> file;
    loaded.ok = ReadFileBytes(path, &file, &loaded.problem) &&
                ReadPairPicture(file, keepColors, &loaded.picture, &loaded.problem);
    return loaded;
}

bool AnalyseCaptureFile(const Options& options, Analysis* analysis, Trouble* trouble)
{
    std::vector<uint8_t> file;
    CaptureImage capture;
    trouble->where = options.inputs[0];
    if (!ReadFileBytes(options.inputs[0], &file, &trouble->problem) ||
        !ReadCapture(file, &capture, &trouble->problem)) {
        return false;
    }
    analysis->report = AnalyseCapture(capture);
    if (!options.overlay.empty() || !options.annotate.empty()) {
        analysis->left = LeftPictureOf(capture, analysis->report.layout);
    }
    return true;
}

// The two files are read and decoded at the same time, one on a thread of
// its own: decoding is most of the work on large pictures.
bool AnalysePictureFiles(const Options& options, Analysis* analysis, Trouble* trouble)
{
    const bool leftColors = !options.overlay.empty() || !options.annotate.empty();
    LoadedPicture right;
    std::thread reader([&] { right = LoadPicture(options.inputs[1], false); });
    LoadedPicture left = LoadPicture(options.inputs[0], leftColors);
    reader.join();
    for (const auto* loaded : {&left, &right}) {
        if (!loaded->ok) {
            trouble->where = options.inputs[loaded == &left ? 0 : 1];
            trouble->problem = loaded->problem;
            return false;
        }
    }
    PairPicture& l = left.picture;
    PairPicture& r = right.picture;
    if (l.width != r.width || l.height != r.height) {
        trouble->where = options.inputs[1];
        trouble->problem = "size " + std::to_string(r.width) + " x " + std::to_string(r.height) +
                           " differs from the left picture's " + std::to_string(l.width) + " x " +
                           std::to_string(l.height);
        return false;
    }
    analysis->report =
        AnalyseLumaPlanes(std::move(l.luma), std::move(r.luma), l.width, l.height, !options.diffMap.empty());
    analysis->left = std::move(l.colors);
    return true;
}

// Output files are written beside their targets and renamed into place only
// when all of them were written, so a failure leaves nothing partial behind.
struct PendingFile {
    std::string path;
    std::vector<uint8_t> data;
};

bool WriteAll(const std::vector<PendingFile>& files, std::string* failedPath)
{
    std::vector<std::string> written;
    bool ok = true;
    for (const PendingFile& f : files) {
        const std::string temp = f.path + ".part";
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (out) {
            written.push_back(temp);
            out.write(reinterpret_cast<const char*>(f.data.data()),
                      static_cast<std::streamsize>(f.data.size()));
            out.close();
        }
        if (!out) {
            *failedPath = f.path;
            ok = false;
            break;
        }
    }
    for (size_t i = 0; ok && i < files.size(); ++i) {
        if (std::rename(written[i].c_str(), files[i].path.c_str()) != 0) {
            *failedPath = files[i].path;
            ok = false;
        }
    }
    if (!ok) {
        for (const std::string& temp : written) {
            std::remove(temp.c_str());
        }
    }
    return ok;
}

// A plane as PNG or PGM, by the file's name.
bool EncodePlane(const std::string& path, const DiffReport& report, const PixelBytes& plane,
                 std::vector<uint8_t>* data)
{
    const int32_t w = report.layout.width;
    const int32_t h = report.layout.height;
    if (NamesPng(path)) {
        return EncodeGreyPng(PlaneTopDown(plane, w, h).data(), w, h, data);
    }
    *data = EncodePlanePgm(plane, w, h);
    return true;
}

// A colour picture as PNG or BMP, by the file's name.
bool EncodePicture(const std::string& path, const Picture& picture, std::vector<uint8_t>* data)
{
    if (NamesPng(path)) {
        return EncodePng(picture, data);
    }
    *data = EncodeBmp24(picture.width, picture.height, picture.bgr.data());
    return true;
}

// Encodes every output asked for; false names the one that could not be made.
bool EncodeOutputs(const Options& options, Analysis& analysis, std::vector<PendingFile>* outputs,
                   std::string* failed)
{
    const DiffReport& report = analysis.report;
    struct Wanted {
        const std::string& path;
        std::function<bool(std::vector<uint8_t>*)> encode;
    };
    const Wanted wanted[] = {
        {options.marks,
         [&](std::vector<uint8_t>* d) { return EncodePlane(options.marks, report, report.marks, d); }},
        {options.diffMap,
         [&](std::vector<uint8_t>* d) { return EncodePlane(options.diffMap, report, report.diffMap, d); }},
        {options.overlay,
         [&](std::vector<uint8_t>* d) {
             return EncodePicture(options.overlay, OverlayComposite(analysis.left, report), d);
         }},
        {options.annotate,
         [&](std::vector<uint8_t>* d) {
             Annotate(report, &analysis.left);  // the last output: the picture may change now
             return EncodePicture(options.annotate, analysis.left, d);
         }},
    };
    for (const Wanted& w : wanted) {
        if (w.path.empty()) {
            continue;
        }
        PendingFile file{w.path, {}};
        if ((NamesPng(w.path) && !PngAvailable()) || !w.encode(&file.data)) {
            *failed = w.path;
            return false;
        }
        outputs->push_back(std::move(file));
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseArgs(argc, argv, &options)) {
        std::fputs(kUsage, stderr);
        return kExitTrouble;
    }
    if (options.help) {
        std::printf("%s%s%s", kUsage, kHelp, PngAvailable() ? kPngNote : kBmpOnlyNote);
        return kExitSame;
    }
    Analysis analysis;
    Trouble trouble;
    const bool pair = options.inputs.size() == 2;
    if (!(pair ? AnalysePictureFiles(options, &analysis, &trouble)
               : AnalyseCaptureFile(options, &analysis, &trouble))) {
        std::fprintf(stderr, "vellaro-diff: %s: %s\n", trouble.where.c_str(), trouble.problem.c_str());
        return kExitTrouble;
    }
    std::vector<PendingFile> outputs;
    std::string failed;
    if (!EncodeOutputs(options, analysis, &outputs, &failed)) {
        std::fprintf(stderr, "vellaro-diff: %s: %s\n", failed.c_str(),
                     PngAvailable() ? "cannot encode" : "this build writes BMP only");
        return kExitTrouble;
    }
    if (!WriteAll(outputs, &failed)) {
        std::fprintf(stderr, "vellaro-diff: %s: cannot write\n", failed.c_str());
        return kExitTrouble;
    }
    const DiffReport& report = analysis.report;
    const std::string text = options.json ? FormatRegionsJson(report) : FormatRegionsText(report);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return report.regions.empty() ? kExitSame : kExitDifferent;
}
