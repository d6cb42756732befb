// vellaro-diff: analyses a saved capture of the whole game window the way the
// assistant's pass does, and prints the difference regions it would click.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/vellaro-diff/BmpReader.h"
#include "tools/vellaro-diff/DiffReport.h"

namespace {

constexpr int kExitBadInput = 2;

const char kUsage[] =
    "usage: vellaro-diff CAPTURE.bmp [--json] [--marks FILE.pgm] [--diffmap FILE.pgm] [--overlay FILE.bmp]\n";

struct Options {
    std::string capture;
    bool json = false;
    std::string marks;
    std::string diffMap;
    std::string overlay;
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
        if (arg == "--marks") {
            target = &options->marks;
        } else if (arg == "--diffmap") {
            target = &options->diffMap;
        } else if (arg == "--overlay") {
            target = &options->overlay;
        } else if (!arg.empty() && arg[0] == '-') {
            return false;
        } else if (options->capture.empty()) {
            options->capture = arg;
            continue;
        } else {
            return false;
        }
        if (i + 1 >= argc) {
            return false;
        }
        *target = argv[++i];
    }
    return !options->capture.empty();
}

bool ReadFile(const std::string& path, std::vector<uint8_t>* data, std::string* problem)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *problem = std::strerror(errno);
        return false;
    }
    data->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        *problem = "read error";
        return false;
    }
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

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseArgs(argc, argv, &options)) {
        std::fputs(kUsage, stderr);
        return kExitBadInput;
    }
    std::vector<uint8_t> file;
    std::string problem;
    CaptureImage capture;
    if (!ReadFile(options.capture, &file, &problem) || !ReadCaptureBmp(file, &capture, &problem)) {
        std::fprintf(stderr, "vellaro-diff: %s: %s\n", options.capture.c_str(), problem.c_str());
        return kExitBadInput;
    }

    const DiffReport report = AnalyseCapture(capture);
    const int32_t w = kGameLayout.width;
    const int32_t h = kGameLayout.height;
    std::vector<PendingFile> outputs;
    if (!options.marks.empty()) {
        outputs.push_back({options.marks, EncodePlanePgm(report.marks, w, h)});
    }
    if (!options.diffMap.empty()) {
        outputs.push_back({options.diffMap, EncodePlanePgm(report.diffMap, w, h)});
    }
    if (!options.overlay.empty()) {
        outputs.push_back({options.overlay, EncodeOverlayBmp(capture, report)});
    }
    std::string failed;
    if (!WriteAll(outputs, &failed)) {
        std::fprintf(stderr, "vellaro-diff: %s: cannot write\n", failed.c_str());
        return kExitBadInput;
    }
    const std::string text = options.json ? FormatRegionsJson(report) : FormatRegionsText(report);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}
