/*
 * Writes pictures as uncompressed 24-bit BMP files with a 40-byte info header and no palette. Each
 * entry point hands Encode a row writer; Encode sizes the whole file, writes the headers, then
 * asks for picture rows in stored order, bottom row first.
 */
#include "vellaro-diff/io/BmpWriter.h"

#include <cstring>

#include "analysis/ByteOrder.h"
#include "vellaro-diff/io/BmpReader.h"

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr size_t kInfoHeaderSize = 40;

void WriteHeaders(uint8_t* out, int32_t width, int32_t height, size_t fileSize)
{
    out[0] = 'B';
    out[1] = 'M';
    WriteU32LE(out + 2, static_cast<uint32_t>(fileSize));
    // Pixel data begins straight after the two headers, at byte 54.
    WriteU32LE(out + 10, static_cast<uint32_t>(kFileHeaderSize + kInfoHeaderSize));
    uint8_t* info = out + kFileHeaderSize;
    WriteU32LE(info, kInfoHeaderSize);
    WriteU32LE(info + 4, static_cast<uint32_t>(width));
    // A positive height tells readers the rows are stored bottom-up.
    WriteU32LE(info + 8, static_cast<uint32_t>(height));
    info[12] = 1;   // planes
    info[14] = 24;  // bits; BI_RGB and the rest stay 0
}

// A 24-bit file; `row(y, out)` writes picture row y (top row 0) as blue, green, red.
template <typename RowWriter>
std::vector<uint8_t> Encode(int32_t width, int32_t height, RowWriter row)
{
    const uint64_t stride = BmpRowStride(width, 24);
    const size_t pixelBytes = static_cast<size_t>(stride) * static_cast<size_t>(height);
    // Zero-filled, so unset header fields and row padding stay zero; width 3 gives a stride of 12,
    // nine pixel bytes and three padding.
    std::vector<uint8_t> out(kFileHeaderSize + kInfoHeaderSize + pixelBytes, 0);
    WriteHeaders(out.data(), width, height, out.size());
    for (int32_t r = 0; r < height; ++r) {
        // Stored row 0 is the picture's last row: with height 4, r 0 asks for y 3.
        row(height - 1 - r, out.data() + kFileHeaderSize + kInfoHeaderSize + static_cast<size_t>(r) * stride);
    }
    return out;
}

}  // namespace

std::vector<uint8_t> EncodeBmp(const Picture& picture)
{
    return Encode(picture.width, picture.height, [&](int32_t y, uint8_t* out) {
        const uint8_t* in = picture.Row(y);
        for (int32_t x = 0; x < picture.width; ++x, in += 4, out += 3) {
            // Swaps each four-byte pixel's first and third bytes into blue, green, red order and
            // drops the fourth.
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
    });
}

std::vector<uint8_t> EncodeBmpFromBgr(int32_t width, int32_t height, const uint8_t* bgrTopDown)
{
    return Encode(width, height, [&](int32_t y, uint8_t* out) {
        // Source rows are packed at width times three bytes, with no padding between them.
        std::memcpy(out, bgrTopDown + static_cast<size_t>(y) * static_cast<size_t>(width) * 3,
                    static_cast<size_t>(width) * 3);
    });
}
