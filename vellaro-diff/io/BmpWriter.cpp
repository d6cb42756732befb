#include "vellaro-diff/io/BmpCodec.h"

#include <cstring>

#include "analysis/ByteOrder.h"

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr size_t kInfoHeaderSize = 40;

// Bytes of one stored row: whole pixels padded to four bytes.
uint64_t RowStride(int64_t width, int bits)
{
    return ((static_cast<uint64_t>(width) * static_cast<uint64_t>(bits) + 31) / 32) * 4;
}

// What the headers of a BMP file say about its pixels.
struct BmpLayout {
    int32_t width = 0;
    int32_t height = 0;    // rows, positive
    bool topDown = false;  // rows stored from the top
    uint16_t bits = 0;     // 24 or 32
    uint64_t offset = 0;   // of the first stored row
    uint64_t stride = 0;   // bytes per stored row
};

// Reads and checks the headers; on failure says why in `problem`.
bool ParseHeaders(const uint8_t* file, size_t size, BmpLayout* layout, Problem* problem)
{
    if (!LooksLikeBmp(file, size) || size < kFileHeaderSize + 4) {
        *problem = "not a BMP file";
        return false;
    }
    const uint8_t* info = file + kFileHeaderSize;
    const uint32_t infoSize = ReadU32LE(info);
    if (infoSize < kInfoHeaderSize || infoSize > 1024) {
        *problem = "unsupported BMP header";
        return false;
    }
    if (size < kFileHeaderSize + infoSize) {
        *problem = "truncated header";
        return false;
    }
    const int32_t width = static_cast<int32_t>(ReadU32LE(info + 4));
    const int32_t rawHeight = static_cast<int32_t>(ReadU32LE(info + 8));
    const uint16_t bits = ReadU16LE(info + 14);
    if (ReadU16LE(info + 12) != 1) {
        *problem = "unsupported BMP header";
        return false;
    }
    if (bits != 24 && bits != 32) {
        *problem = "unsupported bit depth " + std::to_string(bits) + " (24 or 32 needed)";
        return false;
    }
    if (ReadU32LE(info + 16) != 0) {
        *problem = "unsupported compression (BI_RGB needed)";
        return false;
    }
    if (width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN) {
        *problem = "absurd dimensions";
        return false;
    }
    layout->width = width;
    layout->topDown = rawHeight < 0;
    layout->height = layout->topDown ? -rawHeight : rawHeight;
    layout->bits = bits;
    layout->offset = ReadU32LE(file + 10);
    layout->stride = RowStride(width, bits);
    if (!PictureSizeAllowed(layout->width, layout->height, problem)) {
        return false;
    }
    if (layout->stride * static_cast<uint64_t>(layout->height) > kMaxBmpPixelBytes) {
        return problem->Say(TroubleKind::kTooLarge, "picture too large (" +
                                                        SizeText(layout->width, layout->height) +
                                                        ", a BMP holds at most 256 MB)");
    }
    if (layout->offset < kFileHeaderSize + infoSize ||
        layout->offset + layout->stride * static_cast<uint64_t>(layout->height) > size) {
        *problem = "truncated pixel data";
        return false;
    }
    return true;
}

void WriteHeaders(uint8_t* out, int32_t width, int32_t height, size_t fileSize)
{
    out[0] = 'B';
    out[1] = 'M';
    WriteU32LE(out + 2, static_cast<uint32_t>(fileSize));
    WriteU32LE(out + 10, static_cast<uint32_t>(kFileHeaderSize + kInfoHeaderSize));
    uint8_t* info = out + kFileHeaderSize;
    WriteU32LE(info, kInfoHeaderSize);
    WriteU32LE(info + 4, static_cast<uint32_t>(width));
    WriteU32LE(info + 8, static_cast<uint32_t>(height));
    info[12] = 1;   // planes
    info[14] = 24;  // bits; BI_RGB and the rest stay 0
}

// A 24-bit file; `row(y, out)` writes picture row y (top row 0) as blue, green, red.
template <typename RowWriter>
std::vector<uint8_t> Encode(int32_t width, int32_t height, RowWriter row)
{
    const uint64_t stride = RowStride(width, 24);
    const size_t pixelBytes = static_cast<size_t>(stride) * static_cast<size_t>(height);
    std::vector<uint8_t> out(kFileHeaderSize + kInfoHeaderSize + pixelBytes, 0);
    WriteHeaders(out.data(), width, height, out.size());
    for (int32_t r = 0; r < height; ++r) {
        row(height - 1 - r, out.data() + kFileHeaderSize + kInfoHeaderSize + static_cast<size_t>(r) * stride);
    }
    return out;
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
    const size_t step = bmp.bits / 8;
    for (int32_t y = 0; y < bmp.height; ++y) {
        const int32_t stored = bmp.topDown ? y : bmp.height - 1 - y;
        const uint8_t* in = data + bmp.offset + static_cast<uint64_t>(stored) * bmp.stride;
        uint8_t* out = p.Row(y);
        for (int32_t x = 0; x < bmp.width; ++x, in += step, out += 4) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            out[3] = 255;
        }
    }
    *picture = std::move(p);
    return true;
}

std::vector<uint8_t> EncodeBmp(const Picture& picture)
{
    return Encode(picture.width, picture.height, [&](int32_t y, uint8_t* out) {
        const uint8_t* in = picture.Row(y);
        for (int32_t x = 0; x < picture.width; ++x, in += 4, out += 3) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
    });
}

std::vector<uint8_t> EncodeBmpFromBgr(int32_t width, int32_t height, const uint8_t* bgrTopDown)
{
    return Encode(width, height, [&](int32_t y, uint8_t* out) {
        std::memcpy(out, bgrTopDown + static_cast<size_t>(y) * static_cast<size_t>(width) * 3,
                    static_cast<size_t>(width) * 3);
    });
}
