#include "vellaro-diff/io/PngReader.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "analysis/ByteOrder.h"
#include "analysis/CpuFeatures.h"
#include "vellaro-diff/io/Deflate.h"
#include "vellaro-diff/io/PngFilters.h"
#include "vellaro-diff/io/PngFormat.h"

#if defined(__SSE2__)
#include <tmmintrin.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace {

// Everything the chunks before the pixels say.
struct PngHeader {
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t depth = 0;
    uint8_t colorType = 0;
    bool interlaced = false;
    uint8_t palette[256][4] = {};  // red, green, blue, alpha
    int paletteSize = 0;
    bool transparentColor = false;  // tRNS of a grey or RGB file
    uint16_t transparent[3] = {};   // its grey, or red, green, blue, at the file's depth

    int Channels() const
    {
        switch (colorType) {
        case kRgb:
            return 3;
        case kGrayAlpha:
            return 2;
        case kRgbAlpha:
            return 4;
        default:
            return 1;
        }
    }
    size_t BitsPerPixel() const { return static_cast<size_t>(Channels()) * depth; }
    size_t RowBytes(uint32_t pixels) const { return (pixels * BitsPerPixel() + 7) / 8; }
    size_t FilterUnit() const { return std::max<size_t>(1, BitsPerPixel() / 8); }
};

bool DepthAllowed(uint8_t colorType, uint8_t depth)
{
    switch (colorType) {
    case kGray:
        return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case kIndexed:
        return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case kRgb:
    case kGrayAlpha:
    case kRgbAlpha:
        return depth == 8 || depth == 16;
    default:
        return false;
    }
}

// A piece of the compressed pixel data: one IDAT chunk's contents.
struct Segment {
    size_t at;
    size_t size;
};

// The chunks of a file, checked as they are read; the pixel data is the
// IDAT chunks' contents one after the other.
class ChunkReader {
public:
    ChunkReader(const uint8_t* data, size_t size) : m_file(data), m_size(size) {}

    bool Read(PngHeader* header, Problem* problem);
    const std::vector<Segment>& Segments() const { return m_segments; }
    uint64_t DataSize() const { return m_dataSize; }

private:
    bool Fail(Problem* problem, const std::string& why)
    {
        *problem = "unreadable PNG (" + why + ")";
        return false;
    }
    bool Header(const uint8_t* data, uint32_t size, PngHeader* header, Problem* problem);
    bool Palette(const uint8_t* data, uint32_t size, PngHeader* header, Problem* problem);
    bool Transparency(const uint8_t* data, uint32_t size, PngHeader* header, Problem* problem);

    const uint8_t* m_file;
    size_t m_size;
    std::vector<Segment> m_segments;
    uint64_t m_dataSize = 0;
};

bool ChunkReader::Header(const uint8_t* data, uint32_t size, PngHeader* h, Problem* problem)
{
    if (size != 13) {
        return Fail(problem, "bad IHDR");
    }
    h->width = ReadU32BE(data);
    h->height = ReadU32BE(data + 4);
    h->depth = data[8];
    h->colorType = data[9];
    if (h->width == 0 || h->height == 0 || h->width > 0x7fffffffu || h->height > 0x7fffffffu) {
        return Fail(problem, "zero or absurd dimensions");
    }
    if (!DepthAllowed(h->colorType, h->depth)) {
        return Fail(problem, "bad colour type or bit depth");
    }
    if (data[10] != 0 || data[11] != 0 || data[12] > 1) {
        return Fail(problem, "unknown compression, filter or interlace method");
    }
    h->interlaced = data[12] == 1;
    return PictureSizeAllowed(h->width, h->height, problem);
}

bool ChunkReader::Palette(const uint8_t* data, uint32_t size, PngHeader* h, Problem* problem)
{
    if (size == 0 || size % 3 != 0 || size / 3 > 256) {
        return Fail(problem, "bad PLTE");
    }
    h->paletteSize = static_cast<int>(size / 3);
    for (int i = 0; i < h->paletteSize; ++i) {
        std::memcpy(h->palette[i], data + 3 * i, 3);
        h->palette[i][3] = 255;
    }
    return true;
}

bool ChunkReader::Transparency(const uint8_t* data, uint32_t size, PngHeader* h, Problem* problem)
{
    switch (h->colorType) {
    case kIndexed:
        if (static_cast<int>(size) > h->paletteSize) {
            return Fail(problem, "bad tRNS");
        }
        for (uint32_t i = 0; i < size; ++i) {
            h->palette[i][3] = data[i];
        }
        return true;
    case kGray:
    case kRgb: {
        const uint32_t values = h->colorType == kGray ? 1 : 3;
        if (size != 2 * values) {
            return Fail(problem, "bad tRNS");
        }
        for (uint32_t i = 0; i < values; ++i) {
            h->transparent[i] = static_cast<uint16_t>((data[2 * i] << 8) | data[2 * i + 1]);
        }
        h->transparentColor = true;
        return true;
    }
    default:
        return Fail(problem, "tRNS in a file with an alpha channel");
    }
}

bool ChunkReader::Read(PngHeader* header, Problem* problem)
{
    if (!LooksLikePng(m_file, m_size)) {
        return Fail(problem, "no PNG signature");
    }
    size_t at = sizeof(kPngSignature);
    bool seenHeader = false;
    while (at < m_size) {
        if (m_size - at < 12) {
            return Fail(problem, "file ends early");
        }
        const uint32_t size = ReadU32BE(m_file + at);
        const uint8_t* type = m_file + at + 4;
        if (size > 0x7fffffffu || size > m_size - at - 12) {
            return Fail(problem, "file ends early");
        }
        const uint8_t* data = type + 4;
        if (Crc32(type, size + 4) != ReadU32BE(data + size)) {
            return Fail(problem, "CRC error in a chunk");
        }
        if (!seenHeader && std::memcmp(type, "IHDR", 4) != 0) {
            return Fail(problem, "IHDR is not first");
        }
        bool ok = true;
        if (std::memcmp(type, "IHDR", 4) == 0) {
            ok = !seenHeader && Header(data, size, header, problem);
            seenHeader = true;
        } else if (std::memcmp(type, "PLTE", 4) == 0) {
            ok = m_segments.empty() && Palette(data, size, header, problem);
        } else if (std::memcmp(type, "tRNS", 4) == 0) {
            ok = m_segments.empty() && Transparency(data, size, header, problem);
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            m_segments.push_back(Segment{at + 8, size});
            m_dataSize += size;
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            break;
        } else if ((type[0] & 0x20) == 0) {
            return Fail(problem, "unknown critical chunk");
        }
        if (!ok) {
            return problem->empty() ? Fail(problem, "chunks out of order") : false;
        }
        at += 12 + size;
    }
    if (m_segments.empty()) {
        return Fail(problem, "no image data");
    }
    if (header->colorType == kIndexed && header->paletteSize == 0) {
        return Fail(problem, "palette missing");
    }
    return true;
}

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
    PixelData(const uint8_t* file, const ChunkReader& chunks, PixelBytes* owned)
    {
        const std::vector<Segment>& segments = chunks.Segments();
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
            for (const Segment& s : segments) {
                std::memmove(base + to, base + s.at, s.size);
                to += s.size;
            }
            m_data = base + segments[0].at;
            m_size = to - segments[0].at;
            return;
        }
        m_joined.reserve(chunks.DataSize());
        for (const Segment& s : segments) {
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

#if defined(__SSE2__)
// Four pixels at a time while sixteen bytes can be read from the row (x + 6
// pixels at most): returns where it stopped.
__attribute__((target("ssse3"))) uint32_t RgbToRgbaSsse3(const uint8_t* in, uint8_t* out, uint32_t pixels)
{
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    uint32_t x = 0;
    for (; x + 6 <= pixels; x += 4) {
        const __m128i rgb =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 3 * static_cast<size_t>(x)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * static_cast<size_t>(x)),
                         _mm_or_si128(_mm_shuffle_epi8(rgb, spread), opaque));
    }
    return x;
}
#elif defined(__wasm_simd128__)
// The same with WebAssembly's SIMD.
uint32_t RgbToRgbaSimd128(const uint8_t* in, uint8_t* out, uint32_t pixels)
{
    const v128_t opaque = wasm_i32x4_splat(static_cast<int32_t>(0xFF000000u));
    uint32_t x = 0;
    for (; x + 6 <= pixels; x += 4) {
        const v128_t rgb = wasm_v128_load(in + 3 * static_cast<size_t>(x));
        const v128_t spread =
            wasm_i8x16_swizzle(rgb, wasm_i8x16_make(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1));
        wasm_v128_store(out + 4 * static_cast<size_t>(x), wasm_v128_or(spread, opaque));
    }
    return x;
}
#endif

// Red, green, blue pixels to red, green, blue, alpha, from the first pixel
// on. The output may lie over the input as long as it starts no later and
// stays at least four bytes behind what is still to be read: the pixels go
// in order, each read before it is written.
void RgbToRgba(const uint8_t* in, uint8_t* out, uint32_t pixels)
{
    uint32_t x = 0;
#if defined(__SSE2__)
    if (CpuHasSsse3()) {
        x = RgbToRgbaSsse3(in, out, pixels);
    }
#elif defined(__wasm_simd128__)
    x = RgbToRgbaSimd128(in, out, pixels);
#endif
    for (; x < pixels; ++x) {
        const uint8_t r = in[3 * x], g = in[3 * x + 1], b = in[3 * x + 2];
        out[4 * x] = r;
        out[4 * x + 1] = g;
        out[4 * x + 2] = b;
        out[4 * x + 3] = 255;
    }
}

}  // namespace

namespace {

// The samples of one unfiltered row as they are stored: any depth, packed
// from the high bits of each byte at depths below 8.
class RowSamples {
public:
    RowSamples(const uint8_t* row, int depth)
        : m_row(row), m_depth(depth), m_max((1u << std::min(depth, 8)) - 1)
    {
    }
    // Sample i of the row, raw (0 .. 2^depth - 1).
    unsigned Raw(uint32_t i) const
    {
        if (m_depth == 8) {
            return m_row[i];
        }
        if (m_depth == 16) {
            return (unsigned{m_row[2 * i]} << 8) | m_row[2 * i + 1];
        }
        const size_t bit = static_cast<size_t>(i) * static_cast<size_t>(m_depth);
        return (m_row[bit / 8] >> (8 - m_depth - bit % 8)) & m_max;
    }
    // A raw sample at 8 bits: the high byte of 16, lower depths scaled up.
    uint8_t Eight(unsigned raw) const
    {
        return static_cast<uint8_t>(m_depth == 16 ? raw >> 8 : raw * 255 / m_max);
    }
    uint8_t EightAt(uint32_t i) const { return Eight(Raw(i)); }

private:
    const uint8_t* m_row;
    int m_depth;
    unsigned m_max;
};

// Pixel x of a row in the file's own form, as 8-bit red, green, blue, alpha.
void PixelToRgba(const PngHeader& h, const RowSamples& samples, uint32_t x, uint8_t* rgba)
{
    const uint32_t first = x * static_cast<uint32_t>(h.Channels());
    rgba[3] = 255;
    switch (h.colorType) {
    case kGray: {
        const unsigned g = samples.Raw(first);
        rgba[0] = rgba[1] = rgba[2] = samples.Eight(g);
        if (h.transparentColor && g == h.transparent[0]) {
            rgba[3] = 0;
        }
        break;
    }
    case kRgb: {
        const unsigned r = samples.Raw(first), g = samples.Raw(first + 1), b = samples.Raw(first + 2);
        rgba[0] = samples.Eight(r);
        rgba[1] = samples.Eight(g);
        rgba[2] = samples.Eight(b);
        if (h.transparentColor && r == h.transparent[0] && g == h.transparent[1] && b == h.transparent[2]) {
            rgba[3] = 0;
        }
        break;
    }
    case kIndexed: {
        // An index beyond the palette reads as opaque black.
        const unsigned index = samples.Raw(first);
        static const uint8_t kBlack[4] = {0, 0, 0, 255};
        std::memcpy(rgba, static_cast<int>(index) < h.paletteSize ? h.palette[index] : kBlack, 4);
        break;
    }
    case kGrayAlpha:
        rgba[0] = rgba[1] = rgba[2] = samples.EightAt(first);
        rgba[3] = samples.EightAt(first + 1);
        break;
    default:
        for (uint32_t c = 0; c < 4; ++c) {
            rgba[c] = samples.EightAt(first + c);
        }
        break;
    }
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
            const RowSamples samples(at + static_cast<size_t>(y) * (rowBytes + 1) + 1, h.depth);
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
    ChunkReader chunks(bytes, size);
    if (!chunks.Read(&header, problem)) {
        return false;
    }
    // Nothing large is allocated for data that cannot inflate to the picture.
    const size_t inflated = InflatedSize(header);
    if (inflated > MostInflatedBytes(chunks.DataSize())) {
        *problem = "unreadable PNG (" + std::to_string(chunks.DataSize()) +
                   " bytes of image data cannot hold " + std::to_string(header.width) + " x " +
                   std::to_string(header.height) + " pixels)";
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
