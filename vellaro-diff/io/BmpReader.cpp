#include "vellaro-diff/io/BmpReader.h"

#include <cstring>
#include <string>

#include "analysis/ByteOrder.h"

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kCoreHeaderSize = 12;  // BITMAPCOREHEADER
constexpr uint32_t kInfoHeaderSize = 40;  // BITMAPINFOHEADER, version 3
constexpr uint32_t kV4HeaderSize = 108;   // BITMAPV4HEADER; version 5 is 124

enum Compression : uint32_t {
    kRgb = 0,
    kRle8 = 1,
    kRle4 = 2,
    kBitFields = 3,
    kJpegInside = 4,
    kPngInside = 5,
    kAlphaBitFields = 6,
};

// Where one channel of a 16- or 32-bit pixel lies, and its value as 8 bits:
// fewer bits are repeated down the byte as GDI widens them (5 bits abcde
// become abcdeabc), more keep their top eight.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    int bits = 0;  // 0 for a channel the file lacks

    uint8_t Read(uint32_t pixel) const
    {
        if (bits == 0) {
            return 0;
        }
        const uint32_t v = (pixel & mask) >> shift;
        if (bits >= 8) {
            return static_cast<uint8_t>(v >> (bits - 8));
        }
        uint32_t out = v << (8 - bits);
        for (int s = bits; s < 8; s += bits) {
            out |= out >> s;
        }
        return static_cast<uint8_t>(out);
    }
};

// False for a mask whose bits have a gap.
bool MakeChannel(uint32_t mask, Channel* channel)
{
    *channel = Channel{};
    if (mask == 0) {
        return true;
    }
    int shift = 0;
    while (((mask >> shift) & 1u) == 0) {
        ++shift;
    }
    const uint32_t top = mask >> shift;
    if ((top & (top + 1)) != 0) {
        return false;
    }
    int bits = 0;
    while (bits < 32 && ((top >> bits) & 1u) != 0) {
        ++bits;
    }
    *channel = Channel{mask, shift, bits};
    return true;
}

struct BmpLayout {
    uint32_t infoSize = 0;
    int32_t width = 0;
    int32_t height = 0;  // rows, positive
    bool topDown = false;
    uint16_t bits = 0;
    uint32_t compression = kRgb;
    uint32_t colorsUsed = 0;
    uint64_t offset = 0;  // of the pixel data
    Channel red, green, blue, alpha;
    uint8_t palette[256][4] = {};
    uint32_t paletteSize = 0;

    bool RunLength() const { return compression == kRle8 || compression == kRle4; }
    bool Masked() const { return bits == 16 || bits == 32; }
};

bool Fail(Problem* problem, std::string line)
{
    *problem = std::move(line);
    return false;
}

bool ReadInfoHeader(const uint8_t* file, size_t size, BmpLayout* bmp, Problem* problem)
{
    const uint8_t* info = file + kFileHeaderSize;
    bmp->infoSize = ReadU32LE(info);
    const uint32_t s = bmp->infoSize;
    if (s != kCoreHeaderSize && s != kInfoHeaderSize && s != 52 && s != 56 && s != kV4HeaderSize &&
        s != 124) {
        return Fail(problem, "unsupported BMP header (" + std::to_string(s) + " bytes)");
    }
    if (size < kFileHeaderSize + s) {
        return Fail(problem, "truncated header");
    }
    int64_t height = 0;
    uint16_t planes = 0;
    if (s == kCoreHeaderSize) {
        bmp->width = ReadU16LE(info + 4);
        height = ReadU16LE(info + 6);
        planes = ReadU16LE(info + 8);
        bmp->bits = ReadU16LE(info + 10);
    } else {
        bmp->width = static_cast<int32_t>(ReadU32LE(info + 4));
        height = static_cast<int32_t>(ReadU32LE(info + 8));
        planes = ReadU16LE(info + 12);
        bmp->bits = ReadU16LE(info + 14);
        bmp->compression = ReadU32LE(info + 16);
        bmp->colorsUsed = ReadU32LE(info + 32);
    }
    if (planes != 1) {
        return Fail(problem, "unsupported BMP header (" + std::to_string(planes) + " planes)");
    }
    if (bmp->width <= 0 || height == 0) {
        return Fail(problem, "absurd dimensions");
    }
    bmp->topDown = height < 0;
    if (!PictureSizeAllowed(bmp->width, bmp->topDown ? -height : height, problem)) {
        return false;
    }
    bmp->height = static_cast<int32_t>(bmp->topDown ? -height : height);
    return true;
}

bool CheckCompression(const BmpLayout& bmp, Problem* problem)
{
    const uint16_t b = bmp.bits;
    if (b != 1 && b != 4 && b != 8 && b != 16 && b != 24 && b != 32) {
        return Fail(problem,
                    "unsupported bit depth " + std::to_string(b) + " (1, 4, 8, 16, 24 or 32 needed)");
    }
    const std::string with = " with " + std::to_string(b) + " bits";
    switch (bmp.compression) {
    case kRgb:
        return true;
    case kRle8:
    case kRle4:
        if (b != (bmp.compression == kRle8 ? 8 : 4)) {
            return Fail(problem, std::string("unsupported compression (") +
                                     (bmp.compression == kRle8 ? "RLE8" : "RLE4") + with + ")");
        }
        if (bmp.topDown) {
            return Fail(problem, "unsupported compression (run-length coded rows stored top-down)");
        }
        return true;
    case kBitFields:
    case kAlphaBitFields:
        return bmp.Masked() || Fail(problem, "unsupported compression (bit fields" + with + ")");
    case kJpegInside:
        return Fail(problem, "unsupported compression (a JPEG inside a BMP)");
    case kPngInside:
        return Fail(problem, "unsupported compression (a PNG inside a BMP)");
    default:
        return Fail(problem, "unsupported compression (" + std::to_string(bmp.compression) + ")");
    }
}

// The channels of a 16- or 32-bit file: its masks, or the defaults (5-5-5,
// and 8-8-8 with the fourth byte unused). Alpha only from a version 4 or 5
// header.
bool ReadMasks(const uint8_t* file, size_t size, BmpLayout* bmp, Problem* problem)
{
    uint32_t masks[4] = {0, 0, 0, 0};
    if (bmp->compression == kRgb) {
        const bool five = bmp->bits == 16;
        masks[0] = five ? 0x7c00u : 0xff0000u;
        masks[1] = five ? 0x03e0u : 0xff00u;
        masks[2] = five ? 0x001fu : 0xffu;
    } else {
        const size_t at = kFileHeaderSize + kInfoHeaderSize;
        const size_t count = bmp->infoSize > kInfoHeaderSize ? (bmp->infoSize >= 56 ? 4 : 3)
                                                             : (bmp->compression == kAlphaBitFields ? 4 : 3);
        if (size < at + 4 * count) {
            return Fail(problem, "truncated header");
        }
        for (size_t i = 0; i < count; ++i) {
            masks[i] = ReadU32LE(file + at + 4 * i);
        }
        if (bmp->infoSize < kV4HeaderSize) {
            masks[3] = 0;
        }
    }
    if (bmp->bits == 16) {
        for (uint32_t& m : masks) {
            m &= 0xffffu;
        }
    }
    if (!MakeChannel(masks[0], &bmp->red) || !MakeChannel(masks[1], &bmp->green) ||
        !MakeChannel(masks[2], &bmp->blue) || !MakeChannel(masks[3], &bmp->alpha)) {
        return Fail(problem, "unsupported bit-field masks (bits with gaps)");
    }
    return true;
}

// The palette of a 1-, 4- or 8-bit file: the colours it says it uses, at
// most two to the power of its bits, and no more than lie between the
// headers and the pixel data (a core header's palette is always full
// length, as writers mean it); four bytes each, three in a core header.
// Indices past the palette are black.
void ReadPalette(const uint8_t* file, size_t size, BmpLayout* bmp)
{
    const uint32_t most = 1u << bmp->bits;
    const size_t entry = bmp->infoSize == kCoreHeaderSize ? 3 : 4;
    const size_t at = kFileHeaderSize + bmp->infoSize;
    const uint64_t end = bmp->offset < size ? bmp->offset : size;
    const uint64_t room = end > at ? (end - at) / entry : 0;
    const uint32_t count = bmp->colorsUsed == 0 || bmp->colorsUsed > most ? most : bmp->colorsUsed;
    bmp->paletteSize = room < count ? static_cast<uint32_t>(room) : count;
    for (uint32_t i = 0; i < bmp->paletteSize; ++i) {
        const uint8_t* e = file + at + entry * i;
        bmp->palette[i][0] = e[2];
        bmp->palette[i][1] = e[1];
        bmp->palette[i][2] = e[0];
        bmp->palette[i][3] = 255;
    }
}

// The picture's size against what the pixel data can make: every stored
// row whole, and no run-length data that claims more than 256 pixels a byte
// (its runs make 127 at most; skips and an early end are for a few rows,
// not a bomb of a picture). How large a picture may be beyond that is the
// comparison's memory budget's to say.
bool CheckSizes(size_t size, const BmpLayout& bmp, Problem* problem)
{
    const uint64_t stride = BmpRowStride(bmp.width, bmp.bits);
    const uint64_t rows = static_cast<uint64_t>(bmp.height);
    if (bmp.offset < kFileHeaderSize + bmp.infoSize || bmp.offset > size) {
        return Fail(problem, "truncated pixel data");
    }
    const uint64_t data = size - bmp.offset;
    if (!bmp.RunLength()) {
        return data >= stride * rows || Fail(problem, "truncated pixel data");
    }
    if (static_cast<uint64_t>(bmp.width) * rows > 256 * data) {
        return problem->Say(TroubleKind::kTooLarge, "run-length data of " + std::to_string(data) +
                                                        " bytes cannot make " +
                                                        SizeText(bmp.width, bmp.height) + " pixels");
    }
    return true;
}

bool ParseHeaders(const uint8_t* file, size_t size, BmpLayout* bmp, Problem* problem)
{
    if (!LooksLikeBmp(file, size) || size < kFileHeaderSize + 4) {
        return Fail(problem, "not a BMP file");
    }
    bmp->offset = ReadU32LE(file + 10);
    if (!ReadInfoHeader(file, size, bmp, problem) || !CheckCompression(*bmp, problem)) {
        return false;
    }
    if (bmp->Masked() && !ReadMasks(file, size, bmp, problem)) {
        return false;
    }
    if (bmp->bits <= 8) {
        ReadPalette(file, size, bmp);
    }
    return CheckSizes(size, *bmp, problem);
}

// Opaque black: where an index has no colour, and where run-length data
// leaves pixels out.
constexpr uint8_t kBlack[4] = {0, 0, 0, 255};

void PutIndex(const BmpLayout& bmp, uint32_t index, uint8_t* out)
{
    std::memcpy(out, index < bmp.paletteSize ? bmp.palette[index] : kBlack, 4);
}

// One stored row of an uncompressed file into a picture row.
void DecodeRow(const BmpLayout& bmp, const uint8_t* in, uint8_t* out)
{
    const int32_t w = bmp.width;
    if (bmp.bits <= 8) {
        const int perByte = 8 / bmp.bits;
        const uint32_t low = (1u << bmp.bits) - 1;
        for (int32_t x = 0; x < w; ++x, out += 4) {
            const int shift = 8 - bmp.bits * (x % perByte + 1);
            PutIndex(bmp, (in[x / perByte] >> shift) & low, out);
        }
    } else if (bmp.bits == 24) {
        for (int32_t x = 0; x < w; ++x, in += 3, out += 4) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            out[3] = 255;
        }
    } else {
        const bool wide = bmp.bits == 32;
        for (int32_t x = 0; x < w; ++x, out += 4) {
            const uint32_t pixel = wide ? ReadU32LE(in + 4 * static_cast<size_t>(x))
                                        : ReadU16LE(in + 2 * static_cast<size_t>(x));
            out[0] = bmp.red.Read(pixel);
            out[1] = bmp.green.Read(pixel);
            out[2] = bmp.blue.Read(pixel);
            out[3] = bmp.alpha.bits != 0 ? bmp.alpha.Read(pixel) : 255;
        }
    }
}

// Run-length coded pixels (bottom-up): runs of one index, absolute runs,
// ends of lines, skips and the end of the picture. Pixels the data never
// reaches stay opaque black, as in a new bitmap; pixels past a row's end are
// dropped. False when a code is cut short.
class RunLengthDecoder {
public:
    RunLengthDecoder(const BmpLayout& bmp, const uint8_t* data, size_t size, Picture* picture)
        : m_bmp(bmp), m_data(data), m_size(size), m_picture(picture)
    {
    }

    bool Decode()
    {
        while (m_at < m_size) {
            if (m_size - m_at < 2) {
                return false;
            }
            const uint8_t count = m_data[m_at];
            const uint8_t value = m_data[m_at + 1];
            m_at += 2;
            if (count > 0) {
                for (uint32_t i = 0; i < count; ++i) {
                    Put(m_bmp.bits == 8 ? value : (i % 2 == 0 ? value >> 4 : value & 15));
                }
            } else if (value == 0) {
                m_x = 0;
                ++m_y;
            } else if (value == 1) {
                return true;
            } else if (value == 2) {
                if (m_size - m_at < 2) {
                    return false;
                }
                m_x += m_data[m_at];
                m_y += m_data[m_at + 1];
                m_at += 2;
            } else if (!Absolute(value)) {
                return false;
            }
        }
        return true;  // a file without the end code ends with its data
    }

private:
    bool Absolute(uint32_t count)
    {
        const size_t bytes = m_bmp.bits == 8 ? count : (count + 1) / 2;
        const size_t padded = (bytes + 1) & ~static_cast<size_t>(1);
        if (m_size - m_at < bytes) {
            return false;
        }
        const uint8_t* in = m_data + m_at;
        for (uint32_t i = 0; i < count; ++i) {
            Put(m_bmp.bits == 8 ? in[i] : (i % 2 == 0 ? in[i / 2] >> 4 : in[i / 2] & 15));
        }
        m_at += padded < m_size - m_at ? padded : m_size - m_at;
        return true;
    }

    void Put(uint32_t index)
    {
        if (m_x < static_cast<uint64_t>(m_bmp.width) && m_y < static_cast<uint64_t>(m_bmp.height)) {
            const int32_t row = m_bmp.height - 1 - static_cast<int32_t>(m_y);
            PutIndex(m_bmp, index, m_picture->Pixel(static_cast<int32_t>(m_x), row));
        }
        ++m_x;
    }

    const BmpLayout& m_bmp;
    const uint8_t* m_data;
    size_t m_size;
    Picture* m_picture;
    size_t m_at = 0;
    uint64_t m_x = 0;
    uint64_t m_y = 0;  // stored rows, from the bottom
};

// A picture whose alpha mask left every pixel transparent is opaque.
void OpaqueWhenAlphaIsZero(Picture* p)
{
    for (int32_t y = 0; y < p->height; ++y) {
        const uint8_t* row = p->Row(y);
        for (int32_t x = 0; x < p->width; ++x) {
            if (row[4 * x + 3] != 0) {
                return;
            }
        }
    }
    for (int32_t y = 0; y < p->height; ++y) {
        uint8_t* row = p->Row(y);
        for (int32_t x = 0; x < p->width; ++x) {
            row[4 * x + 3] = 255;
        }
    }
}

}  // namespace

bool LooksLikeBmp(const uint8_t* data, size_t size)
{
    return size >= 2 && data[0] == 'B' && data[1] == 'M';
}

bool DecodeBmp(const uint8_t* data, size_t size, Picture* picture, Problem* problem)
{
    BmpLayout bmp;
    if (!ParseHeaders(data, size, &bmp, problem)) {
        return false;
    }
    Picture p = NewPicture(bmp.width, bmp.height);
    if (bmp.RunLength()) {
        for (int32_t y = 0; y < bmp.height; ++y) {
            uint8_t* row = p.Row(y);
            for (int32_t x = 0; x < bmp.width; ++x) {
                std::memcpy(row + 4 * static_cast<size_t>(x), kBlack, 4);
            }
        }
        RunLengthDecoder runs(bmp, data + bmp.offset, size - bmp.offset, &p);
        if (!runs.Decode()) {
            return Fail(problem, "truncated run-length data");
        }
    } else {
        const uint64_t stride = BmpRowStride(bmp.width, bmp.bits);
        for (int32_t y = 0; y < bmp.height; ++y) {
            const int32_t stored = bmp.topDown ? y : bmp.height - 1 - y;
            DecodeRow(bmp, data + bmp.offset + static_cast<uint64_t>(stored) * stride, p.Row(y));
        }
    }
    if (bmp.alpha.bits != 0) {
        OpaqueWhenAlphaIsZero(&p);
    }
    *picture = std::move(p);
    return true;
}
