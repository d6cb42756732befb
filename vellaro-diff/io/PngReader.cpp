#include "vellaro-diff/io/PngReader.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "vellaro-diff/io/Deflate.h"
#include "vellaro-diff/io/PngChunkReader.h"
#include "vellaro-diff/io/PngFilters.h"
#include "vellaro-diff/io/PngPixels.h"

namespace {

// The seven passes of Adam7 interlacing: first column and row, and steps.
struct Pass {
    uint32_t x0, y0, dx, dy;
};
constexpr Pass kAdam7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                            {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

uint32_t PassSide(uint32_t side, uint32_t start, uint32_t step)
{
    return side > start ? (side - start + step - 1) / step : 0;
}

// Bytes of filtered data the whole picture inflates to.
size_t InflatedSize(const PngHeader& h)
{
    if (!h.interlaced) {
        return static_cast<size_t>(h.height) * (h.RowBytes(h.width) + 1);
    }
    size_t total = 0;
    for (const Pass& p : kAdam7) {
        const uint32_t w = PassSide(h.width, p.x0, p.dx);
        const uint32_t rows = PassSide(h.height, p.y0, p.dy);
        if (w > 0 && rows > 0) {
            total += static_cast<size_t>(rows) * (h.RowBytes(w) + 1);
        }
    }
    return total;
}

// The compressed pixel data as one block: the one IDAT chunk where it lies,
// the chunks moved together in the file's own bytes where they may be, or
// else joined in a copy.
class PixelData {
public:
    PixelData(const uint8_t* file, const PngChunkReader& chunks, PixelBytes* owned)
    {
        const std::vector<PngSegment>& segments = chunks.Segments();
        if (segments.size() == 1) {
            m_data = file + segments[0].at;
            m_size = segments[0].size;
            return;
        }
        if (owned != nullptr) {
            // Each chunk moves down over the headers before it: never over
            // data still to be moved.
            uint8_t* base = owned->data();
            size_t to = segments[0].at;
            for (const PngSegment& s : segments) {
                std::memmove(base + to, base + s.at, s.size);
                to += s.size;
            }
            m_data = base + segments[0].at;
            m_size = to - segments[0].at;
            return;
        }
        m_joined.reserve(chunks.DataSize());
        for (const PngSegment& s : segments) {
            m_joined.insert(m_joined.end(), file + s.at, file + s.at + s.size);
        }
        m_data = m_joined.data();
        m_size = m_joined.size();
    }

    // Inflates into exactly `size` bytes; says what went wrong.
    bool Inflate(uint8_t* out, size_t size, Problem* problem) const
    {
        switch (InflateZlib(m_data, m_size, out, size)) {
        case InflateResult::kOk:
            return true;
        case InflateResult::kTooLong:
            *problem = "unreadable PNG (more image data than the picture holds)";
            return false;
        case InflateResult::kCorrupt:
            *problem = "unreadable PNG (corrupt image data)";
            return false;
        default:
            *problem = "unreadable PNG (image data ends early)";
            return false;
        }
    }

private:
    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
    std::vector<uint8_t> m_joined;
};

// Undoes the filters of `rows` rows of `rowBytes` bytes, each after its filter byte.
bool UnfilterRows(uint8_t* data, uint32_t rows, size_t rowBytes, size_t unit, Problem* problem)
{
    const std::vector<uint8_t> zeros(rowBytes, 0);
    const uint8_t* previous = zeros.data();
    for (uint32_t y = 0; y < rows; ++y) {
        uint8_t* row = data + static_cast<size_t>(y) * (rowBytes + 1);
        if (!UnfilterRow(row[0], row + 1, previous, rowBytes, unit)) {
            *problem = "unreadable PNG (unknown row filter)";
            return false;
        }
        previous = row + 1;
    }
    return true;
}

// Once the pixel data is inflated the file's bytes are given back, and a
// caller taking turns is told.
void Inflated(PixelBytes* file, InflateTurn* turn)
{
    if (file != nullptr) {
        PixelBytes().swap(*file);
    }
    if (turn != nullptr) {
        turn->Inflated();
    }
}

// 8-bit RGBA, not interlaced: inflated straight into the picture and
// unfiltered where it lies; each row keeps its filter byte in front of it.
bool DecodeRgbaInPlace(const PixelData& data, const PngHeader& h, PixelBytes* file, Picture* picture,
                       Problem* problem, InflateTurn* turn)
{
    Picture p;
    p.width = static_cast<int32_t>(h.width);
    p.height = static_cast<int32_t>(h.height);
    const size_t rowBytes = h.RowBytes(h.width);
    p.stride = rowBytes + 1;
    p.offset = 1;
    p.storage.resize(InflatedSize(h));
    if (!data.Inflate(p.storage.data(), p.storage.size(), problem)) {
        return false;
    }
    Inflated(file, turn);
    if (!UnfilterRows(p.storage.data(), h.height, rowBytes, 4, problem)) {
        return false;
    }
    *picture = std::move(p);
    return true;
}

// 8-bit RGB, not interlaced: inflated into the end of the picture's memory,
// then each row unfiltered where it lies and widened to RGBA towards the
// front, a row behind, so that the row the next one is unfiltered against
// is still there. A widened row never reaches the rows still to come.
bool DecodeRgbInPlace(const PixelData& data, const PngHeader& h, PixelBytes* file, Picture* picture,
                      Problem* problem, InflateTurn* turn)
{
    Picture p = NewPicture(static_cast<int32_t>(h.width), static_cast<int32_t>(h.height));
    const size_t rowBytes = h.RowBytes(h.width);
    const size_t inflated = InflatedSize(h);
    uint8_t* rows = p.storage.data() + (p.storage.size() - inflated);
    if (!data.Inflate(rows, inflated, problem)) {
        return false;
    }
    Inflated(file, turn);
    const std::vector<uint8_t> zeros(rowBytes, 0);
    const uint8_t* previous = zeros.data();
    for (uint32_t y = 0; y < h.height; ++y) {
        uint8_t* row = rows + static_cast<size_t>(y) * (rowBytes + 1);
        if (!UnfilterRow(row[0], row + 1, previous, rowBytes, 3)) {
            *problem = "unreadable PNG (unknown row filter)";
            return false;
        }
        if (y > 0) {
            RgbToRgba(previous, p.Row(static_cast<int32_t>(y - 1)), h.width);
        }
        previous = row + 1;
    }
    RgbToRgba(previous, p.Row(static_cast<int32_t>(h.height - 1)), h.width);
    *picture = std::move(p);
    return true;
}

// Every other kind: inflated and unfiltered on the side, then expanded into
// packed rows, pass by pass for an interlaced file.
bool DecodeExpanded(const PixelData& data, const PngHeader& h, PixelBytes* file, Picture* picture,
                    Problem* problem, InflateTurn* turn)
{
    PixelBytes inflated(InflatedSize(h));
    if (!data.Inflate(inflated.data(), inflated.size(), problem)) {
        return false;
    }
    Inflated(file, turn);
    Picture p = NewPicture(static_cast<int32_t>(h.width), static_cast<int32_t>(h.height));
    const Pass whole{0, 0, 1, 1};
    const Pass* passes = h.interlaced ? kAdam7 : &whole;
    const int passCount = h.interlaced ? 7 : 1;
    uint8_t* at = inflated.data();
    for (int i = 0; i < passCount; ++i) {
        const Pass& pass = passes[i];
        const uint32_t w = PassSide(h.width, pass.x0, pass.dx);
        const uint32_t rows = PassSide(h.height, pass.y0, pass.dy);
        if (w == 0 || rows == 0) {
            continue;
        }
        const size_t rowBytes = h.RowBytes(w);
        if (!UnfilterRows(at, rows, rowBytes, h.FilterUnit(), problem)) {
            return false;
        }
        for (uint32_t y = 0; y < rows; ++y) {
            const PngRowSamples samples(at + static_cast<size_t>(y) * (rowBytes + 1) + 1, h.depth);
            for (uint32_t x = 0; x < w; ++x) {
                PixelToRgba(h, samples, x,
                            p.Pixel(static_cast<int32_t>(pass.x0 + x * pass.dx),
                                    static_cast<int32_t>(pass.y0 + y * pass.dy)));
            }
        }
        at += static_cast<size_t>(rows) * (rowBytes + 1);
    }
    *picture = std::move(p);
    return true;
}

bool Decode(const uint8_t* bytes, size_t size, PixelBytes* file, Picture* picture, Problem* problem,
            InflateTurn* turn)
{
    PngHeader header;
    PngChunkReader chunks(bytes, size);
    if (!chunks.Read(&header, problem)) {
        return false;
    }
    const size_t inflated = InflatedSize(header);
    if (!chunks.DataCanHold(header, inflated, problem)) {
        return false;
    }
    if (turn != nullptr) {
        turn->BeforeInflating(chunks.DataSize(), inflated);
    }
    const PixelData data(bytes, chunks, file);
    const bool plain = !header.interlaced && header.depth == 8 && !header.transparentColor;
    if (plain && header.colorType == kRgbAlpha) {
        return DecodeRgbaInPlace(data, header, file, picture, problem, turn);
    }
    if (plain && header.colorType == kRgb) {
        return DecodeRgbInPlace(data, header, file, picture, problem, turn);
    }
    return DecodeExpanded(data, header, file, picture, problem, turn);
}

}  // namespace

bool LooksLikePng(const uint8_t* data, size_t size)
{
    return size >= sizeof(kPngSignature) && std::memcmp(data, kPngSignature, sizeof(kPngSignature)) == 0;
}

bool DecodePng(const uint8_t* data, size_t size, Picture* picture, Problem* problem)
{
    if (!DeflateAvailable()) {
        *problem = "this build reads BMP only";
        return false;
    }
    return Decode(data, size, nullptr, picture, problem, nullptr);
}

bool DecodePngFile(PixelBytes* file, Picture* picture, Problem* problem, InflateTurn* turn)
{
    if (!DeflateAvailable()) {
        *problem = "this build reads BMP only";
        return false;
    }
    return Decode(file->data(), file->size(), file, picture, problem, turn);
}
