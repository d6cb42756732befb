// The C interface over the library: load the pair, run the rule, draw what
// was asked for, and hand back one block the caller frees.
#include "vellaro-diff/api/vellaro_diff.h"

#include <algorithm>
#if !defined(VELLARO_NO_THREADS)
#include <condition_variable>
#include <mutex>
#endif
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "vellaro-diff/compare/AssistantRule.h"
#include "vellaro-diff/compare/ColorRule.h"
#include "vellaro-diff/compare/DiffPicture.h"
#include "vellaro-diff/compare/JsonReport.h"
#include "vellaro-diff/io/DecoderEnd.h"
#include "vellaro-diff/io/Deflate.h"
#include "vellaro-diff/io/PictureFile.h"
#include "vellaro-diff/io/PngWriter.h"
#include "vellaro-diff/io/Threads.h"

namespace {

const char kVersion[] = VELLARO_DIFF_VERSION;

// The public header's numbers are the layers' own.
static_assert(VD_MAX_SIDE == kMaxPictureSide, "one limit of a picture's side");
static_assert(VD_TROUBLE_LAYOUT_DIFF == static_cast<int>(TroubleKind::kLayoutDiff) &&
                  VD_TROUBLE_FILE_NOT_EXISTS == static_cast<int>(TroubleKind::kFileNotExists) &&
                  VD_TROUBLE_UNREADABLE == static_cast<int>(TroubleKind::kUnreadable) &&
                  VD_TROUBLE_TOO_LARGE == static_cast<int>(TroubleKind::kTooLarge) &&
                  VD_TROUBLE_CANNOT_WRITE == static_cast<int>(TroubleKind::kCannotWrite) &&
                  VD_TROUBLE_BAD_ARGUMENT == static_cast<int>(TroubleKind::kBadArgument),
              "one numbering of the trouble kinds");

// Encoded pictures together at least this large are read and compared on
// all cores; smaller pairs on one thread, where starting threads would cost
// more than they save.
constexpr uint64_t kParallelBytes = 256u << 10;

// The result and everything its pointers point into.
struct OwnedResult : vd_result {
    std::string problemText;
    std::vector<vd_region> regionList;
    std::string jsonText;
    std::vector<uint8_t> pictures[5];
    std::vector<int32_t> lines, cols;
};

// One input: a file, encoded bytes in memory, or decoded pixels.
struct Source {
    const char* path = nullptr;
    const void* data = nullptr;
    size_t size = 0;
    const vd_rgba* rgba = nullptr;

    bool Given() const { return path != nullptr || data != nullptr || rgba != nullptr; }
    uint64_t Bytes() const
    {
        return path != nullptr ? FileSize(path)
               : rgba != nullptr
                   ? 4 * static_cast<uint64_t>(std::max(rgba->width, 0)) * std::max(rgba->height, 0)
                   : size;
    }
    bool Load(Picture* picture, Problem* problem, InflateTurn* turn = nullptr) const
    {
        if (rgba != nullptr) {
            return CopyRgbaPicture(rgba->data, rgba->width, rgba->height, rgba->stride, picture, problem);
        }
        return path != nullptr ? LoadPicture(path, picture, problem, turn)
                               : DecodePicture(static_cast<const uint8_t*>(data), size, picture, problem);
    }
};

struct Inputs {
    Source left, right, mask;

    // The mask the options name, a file or bytes.
    Inputs& WithMaskOf(const vd_options* options)
    {
        if (options != nullptr) {
            mask.path = options->mask_path;
            if (mask.path == nullptr) {
                mask.data = options->mask_data;
                mask.size = options->mask_size;
            }
        }
        return *this;
    }
};

JsonInput JsonOf(const Source& source, const Picture& picture)
{
    return JsonInput{source.path, picture.width, picture.height, picture.pages};
}

struct Loaded {
    Picture left, right, mask;
};

int ThreadsFor(const vd_options& o, const Inputs& in)
{
    if (o.threads > 0) {
        return o.threads;
    }
    return in.left.Bytes() + in.right.Bytes() >= kParallelBytes ? HardwareThreads() : 1;
}

OwnedResult* Trouble(OwnedResult* r, int input, const Problem& problem)
{
    r->status = VD_TROUBLE;
    r->trouble_input = input;
    r->trouble_kind = static_cast<int>(problem.kind);
    r->problemText = problem.text;
    r->problem = r->problemText.c_str();
    return r;
}

OwnedResult* Trouble(OwnedResult* r, int input, TroubleKind kind, std::string text)
{
    Problem problem;
    problem.Say(kind, std::move(text));
    return Trouble(r, input, problem);
}

int InputCode(Input input)
{
    switch (input) {
    case Input::kLeft:
        return VD_INPUT_LEFT;
    case Input::kRight:
        return VD_INPUT_RIGHT;
    case Input::kMask:
        return VD_INPUT_MASK;
    default:
        return VD_INPUT_NONE;
    }
}

#if !defined(VELLARO_NO_THREADS)
// Two files decoded at once take turns at inflating when a file is a large
// share of its picture, as photographs and noise are: the right picture
// takes its memory only once the left one's file is gone, so that the two
// files and the two pictures are never held all together.
class Turns {
public:
    class Left : public InflateTurn {
    public:
        explicit Left(Turns* turns) : m_turns(turns) {}
        void BeforeInflating(uint64_t, uint64_t) override {}
        void Inflated() override { m_turns->Done(); }

    private:
        Turns* m_turns;
    };
    class Right : public InflateTurn {
    public:
        explicit Right(Turns* turns) : m_turns(turns) {}
        void BeforeInflating(uint64_t compressed, uint64_t inflated) override
        {
            if (compressed * 4 > inflated) {
                m_turns->Wait();
            }
        }
        void Inflated() override {}

    private:
        Turns* m_turns;
    };

    // The left picture is inflated, or has failed, or was no PNG.
    void Done()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_done = true;
        m_changed.notify_all();
    }
    void Wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_done; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_done = false;
};
#endif

// Reads the inputs, the two pictures at once on large pairs.
bool LoadAll(const Inputs& in, int threads, Loaded* out, OwnedResult* r)
{
    Problem leftProblem, rightProblem, maskProblem;
    bool leftOk = false, rightOk = true;
#if !defined(VELLARO_NO_THREADS)
    Turns turns;
    Turns::Left leftTurn(&turns);
    Turns::Right rightTurn(&turns);
    BothAtOnce(
        threads > 1 && in.right.Given(),
        [&] {
            leftOk = in.left.Load(&out->left, &leftProblem, &leftTurn);
            turns.Done();
        },
        [&] { rightOk = !in.right.Given() || in.right.Load(&out->right, &rightProblem, &rightTurn); });
#else
    // A decoder that cannot return from an error ends the module here; the
    // host reads which input it was decoding (DecoderEnd.h).
    (void)threads;
    TheDecoderEnd().input = VD_INPUT_LEFT;
    leftOk = in.left.Load(&out->left, &leftProblem);
    TheDecoderEnd().input = VD_INPUT_RIGHT;
    rightOk = !in.right.Given() || in.right.Load(&out->right, &rightProblem);
    TheDecoderEnd().input = VD_INPUT_MASK;
#endif
    if (!leftOk) {
        Trouble(r, VD_INPUT_LEFT, leftProblem);
        return false;
    }
    if (!rightOk) {
        Trouble(r, VD_INPUT_RIGHT, rightProblem);
        return false;
    }
    if (in.mask.Given() && !in.mask.Load(&out->mask, &maskProblem)) {
        Trouble(r, VD_INPUT_MASK, maskProblem);
        return false;
    }
    return true;
}

// Keeps an encoded picture in the result.
bool Keep(OwnedResult* r, vd_bytes* slot, std::vector<uint8_t> bytes)
{
    std::vector<uint8_t>& kept = r->pictures[slot - &r->diff];
    kept = std::move(bytes);
    slot->data = kept.data();
    slot->size = kept.size();
    return true;
}

bool FormatAllowed(int format, bool grey)
{
    return format == VD_FORMAT_NONE || format == VD_FORMAT_PNG ||
           (grey ? format == VD_FORMAT_PGM : format == VD_FORMAT_BMP);
}

// The difference picture may also come undecoded.
bool DiffFormatAllowed(int format)
{
    return format == VD_FORMAT_RGBA || FormatAllowed(format, false);
}

PictureFormat FormatOf(int format)
{
    return format == VD_FORMAT_PNG   ? PictureFormat::kPng
           : format == VD_FORMAT_PGM ? PictureFormat::kPgm
                                     : PictureFormat::kBmp;
}

// Draws `picture` into `slot` when `format` asks for it.
bool Draw(OwnedResult* r, vd_bytes* slot, int format, const Picture& picture)
{
    std::vector<uint8_t> bytes;
    return EncodePicture(picture, FormatOf(format), &bytes) && Keep(r, slot, std::move(bytes));
}

bool DrawPlane(OwnedResult* r, vd_bytes* slot, int format, const AssistantResult& result,
               const PixelBytes& plane)
{
    std::vector<uint8_t> bytes;
    const PixelBytes rows = PlaneTopDown(plane, result);
    return EncodeGrayPicture(rows.data(), result.layout.width, result.layout.height, FormatOf(format),
                             &bytes) &&
           Keep(r, slot, std::move(bytes));
}

ColorSettings ColorSettingsOf(const vd_options& o)
{
    ColorSettings s;
    s.threshold = o.threshold;
    s.includeAntiAliased = o.include_anti_aliased != 0;
    s.antiAliasRule = o.count_moved_edges != 0 ? AntiAliasRule::kEdgeNotMoved : AntiAliasRule::kEdge;
    s.gap = o.gap;
    s.minPixels = o.min_pixels;
    for (size_t i = 0; i < o.ignore_count; ++i) {
        s.ignored.push_back(IgnoredRect{o.ignore[i].x, o.ignore[i].y, o.ignore[i].width, o.ignore[i].height});
    }
    s.sameSize = o.same_size != 0;
    s.captureLines = o.capture_diff_lines != 0;
    s.captureColumns = o.capture_diff_cols != 0;
    return s;
}

// The defaults the C interface names are the look's own.
static_assert(VD_DEFAULT_DIFF_COLOR ==
                  ((kDiffChangedColor[0] << 16) | (kDiffChangedColor[1] << 8) | kDiffChangedColor[2]),
              "the default diff colour is the difference picture's");
static_assert(DiffLook{}.overlay == VD_DEFAULT_DIFF_OVERLAY,
              "the default overlay is the difference picture's");

DiffLook DiffLookOf(const vd_options& o)
{
    DiffLook look;
    look.style = o.diff_mask != 0 ? DiffStyle::kMask : DiffStyle::kWashedOut;
    look.changed[0] = static_cast<uint8_t>(o.diff_color >> 16);
    look.changed[1] = static_cast<uint8_t>(o.diff_color >> 8);
    look.changed[2] = static_cast<uint8_t>(o.diff_color);
    look.overlay = o.diff_overlay;
    return look;
}

// The rows and columns that differ, where asked for: never NULL then, empty
// lists included.
void KeepLines(OwnedResult* r, const ColorResult& result, const ColorSettings& settings)
{
    static const int32_t kNone = 0;
    if (settings.captureLines) {
        r->lines = result.diffLines;
        r->diff_lines = r->lines.empty() ? &kNone : r->lines.data();
        r->diff_line_count = r->lines.size();
    }
    if (settings.captureColumns) {
        r->cols = result.diffColumns;
        r->diff_cols = r->cols.empty() ? &kNone : r->cols.data();
        r->diff_col_count = r->cols.size();
    }
}

OwnedResult* RunColorRule(const vd_options& o, const Inputs& in, Loaded& pictures, int threads,
                          OwnedResult* r)
{
    const ColorSettings settings = ColorSettingsOf(o);
    const Picture* mask = in.mask.Given() ? &pictures.mask : nullptr;
    InputTrouble trouble;
    if (!ColorInputsFit(pictures.left, pictures.right, mask, settings, &trouble)) {
        return Trouble(r, InputCode(trouble.input), trouble.problem);
    }
    const ColorResult result = CompareColors(pictures.left, pictures.right, mask, settings, threads);
    r->status = result.Different() ? VD_DIFFERENT : VD_SAME;
    r->compared_pixels = result.comparedPixels;
    r->different_pixels = result.comparison.differentPixels;
    r->anti_aliased_pixels = result.comparison.antiAliasedPixels;
    r->different_percent = result.DifferentPercent();
    for (const ColorRegion& g : result.regions) {
        r->regionList.push_back(vd_region{static_cast<int>(g.kind), g.left, g.top, g.right, g.bottom,
                                          g.pixels, g.clickX, g.clickY, g.maxDistance, g.meanDistance});
    }
    KeepLines(r, result, settings);
    r->jsonText =
        ColorJson(result, settings, JsonOf(in.left, pictures.left), JsonOf(in.right, pictures.right),
                  in.mask.Given() ? (in.mask.path != nullptr ? in.mask.path : "") : nullptr);
    // What is no longer needed goes before the pictures are drawn.
    pictures.mask = Picture();
    if (o.diff_format != VD_FORMAT_NONE) {
        IndexedPicture diff =
            DiffPicture(pictures.left, pictures.right, result.comparison, threads, DiffLookOf(o));
        pictures.right = Picture();
        r->diff_width = diff.width;
        r->diff_height = diff.height;
        std::vector<uint8_t> bytes;
        bool encoded = true;
        if (o.diff_format == VD_FORMAT_PNG) {
            encoded = EncodeIndexedPng(diff.rows.data(), diff.width, diff.height, diff.palette, diff.colors,
                                       &bytes, threads, diff.clear);
        } else if (o.diff_format == VD_FORMAT_RGBA) {
            const Picture rgba = PictureOfIndexed(diff, ClearPixels::kSeeThrough);
            bytes.assign(rgba.storage.begin(), rgba.storage.end());
        } else {
            encoded = EncodePicture(PictureOfIndexed(diff), PictureFormat::kBmp, &bytes);
        }
        if (!encoded || !Keep(r, &r->diff, std::move(bytes))) {
            return Trouble(r, VD_INPUT_NONE, TroubleKind::kCannotWrite,
                           "cannot encode the difference picture");
        }
    }
    if (o.annotated_format != VD_FORMAT_NONE &&
        !Draw(r, &r->annotated, o.annotated_format, AnnotatedPicture(pictures.left, result.regions))) {
        return Trouble(r, VD_INPUT_NONE, TroubleKind::kCannotWrite, "cannot encode the annotated picture");
    }
    return r;
}

OwnedResult* RunAssistantRule(const vd_options& o, const Inputs& in, const Loaded& pictures, OwnedResult* r)
{
    const bool capture = !in.right.Given();
    InputTrouble trouble;
    if (!(capture ? CaptureFits(pictures.left, &trouble)
                  : AssistantPairFits(pictures.left, pictures.right, &trouble))) {
        return Trouble(r, InputCode(trouble.input), trouble.problem);
    }
    const bool keepMap = o.diffmap_format != VD_FORMAT_NONE;
    const AssistantResult result = capture ? AnalyzeCapture(pictures.left, keepMap)
                                           : AnalyzePair(pictures.left, pictures.right, keepMap);
    r->status = result.regions.empty() ? VD_SAME : VD_DIFFERENT;
    for (const DiffRegion& g : result.regions) {
        const PixelPoint click = result.Click(g);
        r->regionList.push_back(vd_region{VD_CHANGED, g.left, g.top, g.right, g.bottom,
                                          static_cast<uint64_t>(g.area), click.x, click.y, 0, 0});
    }
    const JsonInput left = JsonOf(in.left, pictures.left);
    const JsonInput right = JsonOf(in.right, pictures.right);
    r->jsonText = AssistantJson(result, left, capture ? nullptr : &right);
    if ((o.marks_format != VD_FORMAT_NONE &&
         !DrawPlane(r, &r->marks, o.marks_format, result, result.marks)) ||
        (keepMap && !DrawPlane(r, &r->diffmap, o.diffmap_format, result, result.diffMap))) {
        return Trouble(r, VD_INPUT_NONE, TroubleKind::kCannotWrite, "cannot encode a plane");
    }
    if (o.overlay_format != VD_FORMAT_NONE || o.annotated_format != VD_FORMAT_NONE) {
        const Picture leftPicture = AssistantLeftPicture(pictures.left, result);
        if ((o.overlay_format != VD_FORMAT_NONE &&
             !Draw(r, &r->overlay, o.overlay_format, OverlayComposite(leftPicture, result))) ||
            (o.annotated_format != VD_FORMAT_NONE &&
             !Draw(r, &r->annotated, o.annotated_format, AnnotatedAssistantPicture(leftPicture, result)))) {
            return Trouble(r, VD_INPUT_NONE, TroubleKind::kCannotWrite, "cannot encode a picture");
        }
    }
    return r;
}

// The options make sense together; else the problem.
bool CheckOptions(const vd_options& o, const Inputs& in, std::string* problem)
{
    const bool color = o.rule == VD_RULE_COLOR;
    if (o.rule != VD_RULE_COLOR && o.rule != VD_RULE_ASSISTANT) {
        *problem = "unknown rule";
    } else if (!(o.threshold >= 0 && o.threshold <= 1)) {
        *problem = "the threshold is not a number from 0 to 1";
    } else if (o.gap < 0 || o.gap > VD_MAX_GAP) {
        *problem = "the gap is not a whole number of pixels from 0 to " + std::to_string(VD_MAX_GAP);
    } else if (o.ignore_count > 0 && o.ignore == nullptr) {
        *problem = "ignored rectangles are counted but not given";
    } else if (color && !in.right.Given()) {
        *problem = "the colour rule compares two pictures";
    } else if (!DiffFormatAllowed(o.diff_format) || !FormatAllowed(o.annotated_format, false) ||
               !FormatAllowed(o.overlay_format, false) || !FormatAllowed(o.marks_format, true) ||
               !FormatAllowed(o.diffmap_format, true)) {
        *problem = "a picture is asked for in a form it does not have";
    } else if (color && (o.marks_format || o.diffmap_format || o.overlay_format)) {
        *problem = "the marks, the difference map and the overlay belong to the game's rule";
    } else if (!(o.diff_overlay >= 0 && o.diff_overlay <= 1)) {
        *problem = "the diff overlay is not a number from 0 to 1";
    } else if (o.diff_color > 0xFFFFFFu) {
        *problem = "the diff colour is not a colour 0xRRGGBB";
    } else if (!color && (o.capture_diff_lines || o.capture_diff_cols)) {
        *problem = "the rows and columns that differ are the colour rule's";
    } else if (o.diff_mask && !o.diff_format) {
        *problem = "the mask style is the difference picture's, and none is asked for";
    } else if (!color && (o.diff_format || in.mask.Given())) {
        *problem = "the difference picture and the mask belong to the colour rule";
    } else if (!color && in.left.rgba != nullptr) {
        *problem = "the game's rule reads picture files, not decoded pixels";
    } else if (!DeflateAvailable() &&
               (o.diff_format == VD_FORMAT_PNG || o.annotated_format == VD_FORMAT_PNG ||
                o.marks_format == VD_FORMAT_PNG || o.diffmap_format == VD_FORMAT_PNG ||
                o.overlay_format == VD_FORMAT_PNG)) {
        *problem = "this build writes BMP only";
    } else {
        return true;
    }
    return false;
}

// The sizes of the pictures read, kept before either may be let go.
void NoteSizes(OwnedResult* r, const Loaded& pictures)
{
    r->left_width = pictures.left.width;
    r->left_height = pictures.left.height;
    r->right_width = pictures.right.width;
    r->right_height = pictures.right.height;
    r->left_pages = pictures.left.pages;
    r->right_pages = pictures.right.pages;
}

// Points the result at what it holds.
vd_result* Finish(OwnedResult* r)
{
    r->regions = r->regionList.data();
    r->region_count = r->regionList.size();
    r->json = r->status == VD_TROUBLE ? nullptr : r->jsonText.c_str();
    r->json_size = r->status == VD_TROUBLE ? 0 : r->jsonText.size();
    return r;
}

vd_result* Compare(const Inputs& in, const vd_options* given)
{
    OwnedResult* r = new OwnedResult();
    r->left_pages = r->right_pages = 1;
    vd_options o;
    vd_default_options(&o);
    if (given != nullptr) {
        // A caller built against an older, shorter struct keeps the defaults
        // of the fields it does not know.
        if (given->size < sizeof(uint32_t) + sizeof(int)) {
            return Trouble(r, VD_INPUT_NONE, TroubleKind::kBadArgument,
                           "the options were not set up (vd_default_options)");
        }
        std::memcpy(&o, given, std::min<size_t>(given->size, sizeof(o)));
        o.size = sizeof(o);
    }
    std::string problem;
    if (!in.left.Given()) {
        return Trouble(r, VD_INPUT_LEFT, TroubleKind::kBadArgument, "no picture given");
    }
    if (!CheckOptions(o, in, &problem)) {
        return Trouble(r, VD_INPUT_NONE, TroubleKind::kBadArgument, problem);
    }
    const int threads = ThreadsFor(o, in);
    Loaded pictures;
    if (!LoadAll(in, threads, &pictures, r)) {
        return r;
    }
    NoteSizes(r, pictures);
    if (o.rule == VD_RULE_COLOR) {
        RunColorRule(o, in, pictures, threads, r);
    } else {
        RunAssistantRule(o, in, pictures, r);
    }
    return Finish(r);
}

vd_result* Guarded(const Inputs& in, const vd_options* options)
{
#if defined(__cpp_exceptions)
    try {
        return Compare(in, options);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
#else
    return Compare(in, options);
#endif
}

}  // namespace

extern "C" {

void vd_default_options(vd_options* options)
{
    *options = vd_options{};
    options->size = sizeof(vd_options);
    options->rule = VD_RULE_COLOR;
    options->threshold = VD_DEFAULT_THRESHOLD;
    options->gap = VD_DEFAULT_GAP;
    options->min_pixels = VD_DEFAULT_MIN_PIXELS;
    options->diff_color = VD_DEFAULT_DIFF_COLOR;
    options->diff_overlay = VD_DEFAULT_DIFF_OVERLAY;
}

vd_result* vd_compare_files(const char* left, const char* right, const vd_options* options)
{
    Inputs in;
    in.left.path = left;
    in.right.path = right;
    return Guarded(in.WithMaskOf(options), options);
}

vd_result* vd_compare_memory(const void* left, size_t left_size, const void* right, size_t right_size,
                             const vd_options* options)
{
    Inputs in;
    in.left.data = left;
    in.left.size = left_size;
    in.right.data = right;
    in.right.size = right_size;
    return Guarded(in.WithMaskOf(options), options);
}

vd_result* vd_compare_rgba(const vd_rgba* left, const vd_rgba* right, const vd_options* options)
{
    Inputs in;
    in.left.rgba = left;
    in.right.rgba = right;
    return Guarded(in.WithMaskOf(options), options);
}

void vd_free_result(vd_result* result)
{
    delete static_cast<OwnedResult*>(result);
}

const char* vd_trouble_name(int kind)
{
    static const char* const kNames[] = {"",          "layout-diff",  "file-not-exists", "unreadable",
                                         "too-large", "cannot-write", "bad-argument"};
    return kind > 0 && kind < static_cast<int>(sizeof(kNames) / sizeof(kNames[0])) ? kNames[kind] : "";
}

const char* vd_version(void)
{
    return kVersion;
}

int vd_reads_png(void)
{
    return DeflateAvailable() ? 1 : 0;
}

#if defined(__wasi__)
// Read by the host from an instance a decoder ended (DecoderEnd.h): what
// went wrong, or "" when the module ended otherwise, and with which input.
const char* vd_ended_problem(void)
{
    return TheDecoderEnd().text;
}

int vd_ended_input(void)
{
    return TheDecoderEnd().input;
}
#endif

}  // extern "C"
