// The C interface over the library: load the pair, run the rule, draw what
// was asked for, and hand back one block the caller frees.
#include "vellaro-diff/api/vellaro_diff.h"

#include <algorithm>
#include <memory>
#if !defined(VELLARO_NO_THREADS)
#include <condition_variable>
#include <mutex>
#endif
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "vellaro-diff/api/MemoryPlan.h"
#include "vellaro-diff/compare/AssistantRule.h"
#include "vellaro-diff/compare/ColorBands.h"
#include "vellaro-diff/compare/ColorRule.h"
#include "vellaro-diff/compare/DiffBands.h"
#include "vellaro-diff/compare/DiffPicture.h"
#include "vellaro-diff/compare/JsonReport.h"
#include "vellaro-diff/io/DecoderEnd.h"
#include "vellaro-diff/io/Deflate.h"
#include "vellaro-diff/io/MemoryRows.h"
#include "vellaro-diff/io/PictureFile.h"
#include "vellaro-diff/io/PictureRows.h"
#include "vellaro-diff/io/PictureSize.h"
#include "vellaro-diff/io/PngStreamWriter.h"
#include "vellaro-diff/io/PngWriter.h"
#include "vellaro-diff/io/ReadAhead.h"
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

// The bytes read of a file to find its picture's size: its header lies
// there but in files that put it elsewhere (a TIFF's directory may follow
// its pixels), which are read whole.
constexpr size_t kHeaderBytes = 64u << 10;

// One input: a file, encoded bytes in memory, or decoded pixels.
struct Source {
    const char* path = nullptr;
    const void* data = nullptr;
    size_t size = 0;
    const vd_rgba* rgba = nullptr;
    // A file read whole before it is decoded (to find its size), and so not
    // read again; given up as it is decoded.
    mutable PixelBytes held;
    mutable bool isHeld = false;
    // A file whose kind is read from disk a piece at a time in bands.
    mutable bool fromDisk = false;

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
        if (isHeld) {
            isHeld = false;
            return DecodePictureFile(&held, picture, problem, turn);
        }
        return path != nullptr ? LoadPicture(path, picture, problem, turn)
                               : DecodePicture(static_cast<const uint8_t*>(data), size, picture, problem);
    }
    // The encoded bytes, reading a file whole where it is not yet.
    bool Encoded(const uint8_t** bytes, size_t* count, Problem* problem) const
    {
        if (path != nullptr && !isHeld) {
            if (!ReadFileBytes(path, &held, problem)) {
                return false;
            }
            isHeld = true;
        }
        *bytes = path != nullptr ? held.data() : static_cast<const uint8_t*>(data);
        *count = path != nullptr ? held.size() : size;
        return true;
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

// The colour rule's findings into the result: the status, the counts, the
// regions, the lines asked for and the JSON.
void KeepColorResult(OwnedResult* r, const ColorResult& result, const ColorSettings& settings,
                     const Inputs& in, const Picture& left, const Picture& right)
{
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
    r->jsonText = ColorJson(result, settings, JsonOf(in.left, left), JsonOf(in.right, right),
                            in.mask.Given() ? (in.mask.path != nullptr ? in.mask.path : "") : nullptr);
}

// The difference picture drawn whole, in the form asked for.
bool KeepDiff(OwnedResult* r, const vd_options& o, const IndexedPicture& diff, int threads)
{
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
    return encoded && Keep(r, &r->diff, std::move(bytes));
}

OwnedResult* CannotWriteDiff(OwnedResult* r)
{
    return Trouble(r, VD_INPUT_NONE, TroubleKind::kCannotWrite, "cannot encode the difference picture");
}

OwnedResult* CannotWriteAnnotated(OwnedResult* r)
{
    return Trouble(r, VD_INPUT_NONE, TroubleKind::kCannotWrite, "cannot encode the annotated picture");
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
    KeepColorResult(r, result, settings, in, pictures.left, pictures.right);
    // What is no longer needed goes before the pictures are drawn.
    pictures.mask = Picture();
    if (o.diff_format != VD_FORMAT_NONE) {
        IndexedPicture diff =
            DiffPicture(pictures.left, pictures.right, result.comparison, threads, DiffLookOf(o));
        pictures.right = Picture();
        if (!KeepDiff(r, o, diff, threads)) {
            return CannotWriteDiff(r);
        }
    }
    if (o.annotated_format != VD_FORMAT_NONE &&
        !Draw(r, &r->annotated, o.annotated_format, AnnotatedPicture(pictures.left, result.regions))) {
        return CannotWriteAnnotated(r);
    }
    return r;
}

// A picture's size and pages, without its pixels: what the checks and the
// JSON read of a picture read a band at a time.
Picture Shape(const RowSource& rows, int32_t pages)
{
    Picture p;
    p.width = rows.Width();
    p.height = rows.Height();
    p.pages = pages;
    return p;
}

// The input's pixels a band of rows at a time, from the caller's pixels or
// from its encoded bytes; a picture whose kind is read whole is decoded.
bool OpenRows(const Source& source, PictureRows* rows, Problem* problem)
{
    if (source.rgba != nullptr) {
        const vd_rgba& p = *source.rgba;
        if (p.data == nullptr || p.width < 1 || p.height < 1) {
            return problem->Say(TroubleKind::kBadArgument,
                                "no pixels given (" + SizeText(p.width, p.height) + ")");
        }
        if (!PictureSizeAllowed(p.width, p.height, problem)) {
            return false;
        }
        const size_t packed = 4 * static_cast<size_t>(p.width);
        if (p.stride != 0 && p.stride < packed) {
            return problem->Say(TroubleKind::kBadArgument, "rows are closer together than a row's pixels");
        }
        rows->rows.reset(new MemoryRows(p.data, p.width, p.height, p.stride != 0 ? p.stride : packed));
        return true;
    }
    if (source.fromDisk && !source.isHeld) {
        return OpenPictureFileRows(source.path, rows, problem);
    }
    const uint8_t* bytes = nullptr;
    size_t size = 0;
    return source.Encoded(&bytes, &size, problem) && OpenPictureRows(bytes, size, rows, problem);
}

// The bands each picture reads ahead of the one compared.
#if defined(VELLARO_NO_THREADS)
constexpr int kBandsAhead = 0;
#else
constexpr int kBandsAhead = ReadAhead::kBandsAhead + 1;
#endif

#if defined(VELLARO_NO_THREADS)
// Where a decoder ends the module, the host reads which input it was
// reading (DecoderEnd.h): the banded path reads both by turns.
class InputRows : public RowSource {
public:
    InputRows(RowSource* rows, int input) : m_rows(rows), m_input(input) {}
    int32_t Width() const override { return m_rows->Width(); }
    int32_t Height() const override { return m_rows->Height(); }
    bool ReadRows(int32_t rows, uint8_t* into, Problem* problem) override
    {
        TheDecoderEnd().input = m_input;
        return m_rows->ReadRows(rows, into, problem);
    }

private:
    RowSource* m_rows;
    int m_input;
};
#endif

// The annotated picture from the left picture read once more, a band at a
// time; as PNG it is written as the bands come, the bytes EncodePng makes.
bool AnnotateInBands(OwnedResult* r, const vd_options& o, const Source& source, const ColorResult& result,
                     int32_t bandRows)
{
    PictureRows left;
    Problem problem;
    TheDecoderEnd().input = VD_INPUT_LEFT;
    if (!OpenRows(source, &left, &problem)) {
        return false;
    }
    const int32_t width = left.rows->Width(), height = left.rows->Height();
    std::vector<uint8_t> bytes;
    if (o.annotated_format != VD_FORMAT_PNG) {
        Picture whole = NewPicture(width, height);
        if (!left.rows->ReadRows(height, whole.Row(0), &problem)) {
            return false;
        }
        AnnotatedRows(result.regions, height, &whole);
        return Draw(r, &r->annotated, o.annotated_format, whole);
    }
    PngStreamWriter writer(&bytes);
    PngLayout layout;
    layout.width = width;
    layout.height = height;
    if (!writer.Begin(layout)) {
        return false;
    }
    Picture band = NewPicture(width, bandRows);
    std::vector<uint8_t> rgb(static_cast<size_t>(bandRows) * (3 * static_cast<size_t>(width) + 1));
    for (int32_t y = 0; y < height; y += bandRows) {
        band.top = y;
        band.height = std::min(bandRows, height - y);
        if (!left.rows->ReadRows(band.height, band.Row(y), &problem)) {
            return false;
        }
        AnnotatedRows(result.regions, height, &band);
        uint8_t* out = rgb.data();
        for (int32_t row = y; row < y + band.height; ++row) {
            *out++ = 0;  // no row filter
            const uint8_t* in = band.Row(row);
            for (int32_t x = 0; x < width; ++x, in += 4, out += 3) {
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
            }
        }
        if (!writer.Add(rgb.data(), static_cast<size_t>(out - rgb.data()))) {
            return false;
        }
    }
    return writer.Finish() && Keep(r, &r->annotated, std::move(bytes));
}

// The two pictures read a band at a time, and the mask, whole.
struct BandInputs {
    PictureRows left, right;
    Picture mask;

    // False with the trouble in the result.
    bool Open(const Inputs& in, OwnedResult* r)
    {
        Problem problem;
        // Where a decoder ends the module, the host reads which input it was.
        TheDecoderEnd().input = VD_INPUT_LEFT;
        if (!OpenRows(in.left, &left, &problem)) {
            Trouble(r, VD_INPUT_LEFT, problem);
            return false;
        }
        TheDecoderEnd().input = VD_INPUT_RIGHT;
        if (!OpenRows(in.right, &right, &problem)) {
            Trouble(r, VD_INPUT_RIGHT, problem);
            return false;
        }
        TheDecoderEnd().input = VD_INPUT_MASK;
        if (in.mask.Given() && !in.mask.Load(&mask, &problem)) {
            Trouble(r, VD_INPUT_MASK, problem);
            return false;
        }
        return true;
    }
};

// The difference picture drawn in bands, in the form asked for.
bool KeepBandedDiff(OwnedResult* r, const vd_options& o, DiffBands* diff, std::vector<uint8_t>* png,
                    int threads)
{
    if (!diff->Finish()) {
        return false;
    }
    if (o.diff_format != VD_FORMAT_PNG) {
        return KeepDiff(r, o, diff->Whole(), threads);
    }
    r->diff_width = diff->Whole().width;
    r->diff_height = diff->Whole().height;
    return Keep(r, &r->diff, std::move(*png));
}

// The colour rule a band of rows at a time, for pictures larger than the
// memory budget lets be held whole.
OwnedResult* RunColorBands(const vd_options& o, const Inputs& in, const MemoryPlan& plan, int threads,
                           OwnedResult* r)
{
    BandInputs inputs;
    if (!inputs.Open(in, r)) {
        return r;
    }
    const Picture leftShape = Shape(*inputs.left.rows, inputs.left.pages);
    const Picture rightShape = Shape(*inputs.right.rows, inputs.right.pages);
    Loaded shapes;
    shapes.left = leftShape;
    shapes.right = rightShape;
    NoteSizes(r, shapes);
    const ColorSettings settings = ColorSettingsOf(o);
    const Picture* mask = in.mask.Given() ? &inputs.mask : nullptr;
    InputTrouble trouble;
    if (!ColorInputsFit(leftShape, rightShape, mask, settings, &trouble)) {
        return Trouble(r, InputCode(trouble.input), trouble.problem);
    }
    const PictureSizes sizes{leftShape.width, leftShape.height, rightShape.width, rightShape.height};
    std::vector<uint8_t> png;
    std::unique_ptr<DiffBands> diff;
    if (o.diff_format != VD_FORMAT_NONE) {
        diff.reset(
            new DiffBands(sizes, DiffLookOf(o), o.diff_format == VD_FORMAT_PNG ? &png : nullptr, threads));
    }
#if defined(VELLARO_NO_THREADS)
    InputRows leftRows(inputs.left.rows.get(), VD_INPUT_LEFT),
        rightRows(inputs.right.rows.get(), VD_INPUT_RIGHT);
#else
    ReadAhead leftRows(inputs.left.rows.get(), plan.bandRows),
        rightRows(inputs.right.rows.get(), plan.bandRows);
#endif
    ColorResult result;
    if (!CompareColorBands(&leftRows, &rightRows, mask, settings, plan.bandRows, threads, &result, &trouble,
                           diff.get())) {
        return Trouble(r, InputCode(trouble.input), trouble.problem);
    }
    KeepColorResult(r, result, settings, in, leftShape, rightShape);
    // Every row is read: what the readers hold goes before more is drawn.
    inputs = BandInputs();
    if (diff && !KeepBandedDiff(r, o, diff.get(), &png, threads)) {
        return CannotWriteDiff(r);
    }
    if (o.annotated_format != VD_FORMAT_NONE && !AnnotateInBands(r, o, in.left, result, plan.bandRows)) {
        return CannotWriteAnnotated(r);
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
    } else if (o.max_memory == 0) {
        *problem = "the memory budget is no bytes";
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

// The input's size from its header, reading no more of a file than that
// takes; false when it cannot be told so (the reader says what is wrong).
bool ShapeOf(const Source& source, InputShape* shape)
{
    if (source.rgba != nullptr) {
        shape->width = source.rgba->width;
        shape->height = source.rgba->height;
        shape->inBands = true;
        return true;
    }
    std::vector<uint8_t> start;
    const uint8_t* bytes = static_cast<const uint8_t*>(source.data);
    size_t size = source.size;
    if (source.path != nullptr) {
        uint64_t fileSize = 0;
        if (!ReadFileStart(source.path, kHeaderBytes, &start, &fileSize)) {
            return false;
        }
        bytes = start.data();
        size = start.size();
        // Whether a TIFF's page is read in bands takes its whole directory.
        const bool tiff =
            size >= 2 && ((bytes[0] == 'I' && bytes[1] == 'I') || (bytes[0] == 'M' && bytes[1] == 'M'));
        int64_t width = 0, height = 0;
        if (fileSize > size && (tiff || !PeekPictureSize(bytes, size, &width, &height))) {
            Problem problem;
            if (!source.Encoded(&bytes, &size, &problem)) {
                return false;
            }
        }
        // In bands, a file is held in memory but where it is read from disk.
        source.fromDisk = !source.isHeld && ReadsFromDisk(bytes, size);
        shape->heldBytes = source.fromDisk ? 0 : fileSize;
    }
    bool progressive = false;
    Problem problem;
    if (bytes == nullptr || !PeekPictureSize(bytes, size, &shape->width, &shape->height, &progressive) ||
        !PictureSizeAllowed(shape->width, shape->height, &problem)) {
        return false;
    }
    // A progressive JPEG's coefficients are held whole: counted as its pixels.
    shape->inBands = ReadsInBands(bytes, size) && !progressive;
    return true;
}

// True, with the trouble in the result, when the input is read in bands and
// its reader refuses its header (a file that cannot hold its picture).
bool HeaderTrouble(const Source& source, int input, OwnedResult* r)
{
    PictureRows rows;
    Problem problem;
    TheDecoderEnd().input = input;
    if (source.fromDisk && !source.isHeld) {
        // Read from disk: its chunks are checked without holding the file.
        if (OpenPictureFileRows(source.path, &rows, &problem)) {
            return false;
        }
    } else {
        const uint8_t* bytes = nullptr;
        size_t size = 0;
        if (!source.Given() || source.rgba != nullptr || !source.Encoded(&bytes, &size, &problem) ||
            !ReadsInBands(bytes, size) || OpenPictureRows(bytes, size, &rows, &problem)) {
            return false;
        }
    }
    Trouble(r, input, problem);
    return true;
}

// Bytes as a person reads them.
std::string MemoryText(uint64_t bytes)
{
    char text[40];
    if (bytes >= (1u << 20)) {
        std::snprintf(text, sizeof(text), "%.1f MiB", static_cast<double>(bytes) / (1u << 20));
    } else {
        std::snprintf(text, sizeof(text), "%llu bytes", static_cast<unsigned long long>(bytes));
    }
    return text;
}

// Which way the memory budget leaves for the inputs: false when their
// sizes cannot be told before they are decoded (they are then read whole,
// and the reader says what is wrong with them).
bool PlanFor(const vd_options& o, const Inputs& in, MemoryPlan* plan)
{
    InputShape left, right, mask;
    if (!ShapeOf(in.left, &left) || (in.right.Given() && !ShapeOf(in.right, &right)) ||
        (in.mask.Given() && !ShapeOf(in.mask, &mask))) {
        return false;
    }
    OutputsAsked outputs;
    outputs.diff = o.diff_format != VD_FORMAT_NONE;
    outputs.diffWhole = outputs.diff && o.diff_format != VD_FORMAT_PNG;
    outputs.annotated = o.annotated_format != VD_FORMAT_NONE;
    outputs.annotatedWhole = outputs.annotated && o.annotated_format != VD_FORMAT_PNG;
    // What a build can address at all, whatever the budget says.
    const uint64_t budget = std::min<uint64_t>(o.max_memory, SIZE_MAX / 2);
    *plan = PlanMemory(left, right, in.mask.Given() ? &mask : nullptr, outputs, o.rule == VD_RULE_COLOR,
                       kBandsAhead, budget);
    return true;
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
    MemoryPlan plan;
    if (PlanFor(o, in, &plan)) {
        if (!plan.fits) {
            // A file that cannot hold the picture it says it has is refused
            // for that, as its reader refuses it.
            if (HeaderTrouble(in.left, VD_INPUT_LEFT, r) || HeaderTrouble(in.right, VD_INPUT_RIGHT, r)) {
                return Finish(r);
            }
            Trouble(r, VD_INPUT_NONE, TroubleKind::kTooLarge,
                    "the pictures need at least " + MemoryText(plan.leastBytes) +
                        " of memory, more than the budget of " + MemoryText(o.max_memory));
            return Finish(r);
        }
        if (plan.banded) {
            RunColorBands(o, in, plan, threads, r);
            return Finish(r);
        }
    }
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
    options->max_memory = VD_DEFAULT_MAX_MEMORY;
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
