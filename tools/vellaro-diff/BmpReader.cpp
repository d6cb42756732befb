#include "BmpReader.h"

#include <cstring>

#include "analysis/PictureExtraction.h"

namespace {

uint32_t U32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint16_t U16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

void PutU32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) {
        out[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

constexpr size_t kFileHeaderSize = 14;

}  // namespace

bool ReadCaptureBmp(const std::vector<uint8_t>& file, CaptureImage* image, std::string* problem)
{
    if (file.size() < kFileHeaderSize + 4 || file[0] != 'B' || file[1] != 'M') {
        *problem = "not a BMP file";
        return false;
    }
    const uint8_t* info = file.data() + kFileHeaderSize;
    const uint32_t infoSize = U32(info);
    if (infoSize < 40 || infoSize > 1024) {
        *problem = "unsupported BMP header";
        return false;
    }
    if (file.size() < kFileHeaderSize + infoSize) {
        *problem = "truncated header";
        return false;
    }
    const int32_t width = static_cast<int32_t>(U32(info + 4));
    const int32_t rawHeight = static_cast<int32_t>(U32(info + 8));
    const uint16_t planes = U16(info + 12);
    const uint16_t bits = U16(info + 14);
    const uint32_t compression = U32(info + 16);
    if (planes != 1) {
        *problem = "unsupported BMP header";
        return false;
    }
    if (bits != 24 && bits != 32) {
        *problem = "unsupported bit depth " + std::to_string(bits) + " (24 or 32 needed)";
        return false;
    }
    if (compression != 0) {
        *problem = "unsupported compression (BI_RGB needed)";
        return false;
    }
    if (width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN) {
        *problem = "absurd dimensions";
        return false;
    }
    const bool topDown = rawHeight < 0;
    const int32_t height = topDown ? -rawHeight : rawHeight;

    uint64_t packedSize = 0;
    uint64_t srcStride = 0;
    if (!PackedDibSize(width, height, &packedSize) || !DibStride(width, bits, &srcStride) ||
        srcStride > kMaxPackedDibBytes / static_cast<uint64_t>(height)) {
        *problem = "absurd dimensions " + std::to_string(width) + " x " + std::to_string(height);
        return false;
    }
    if (!WindowFitsLayout(width, height, kGameLayout)) {
        *problem = "capture too small (" + std::to_string(width) + " x " + std::to_string(height) +
                   ", at least 784 x 414 needed)";
        return false;
    }
    const uint64_t offset = U32(file.data() + 10);
    const uint64_t needed = offset + srcStride * static_cast<uint64_t>(height);
    if (offset < kFileHeaderSize + infoSize || needed > file.size()) {
        *problem = "truncated pixel data";
        return false;
    }

    const uint64_t dstStride = (packedSize - kDibHeaderSize) / static_cast<uint64_t>(height);
    std::vector<uint8_t> packed(static_cast<size_t>(packedSize), 0);
    WritePackedDibHeader(packed.data(), width, height);
    const size_t step = bits / 8;
    for (int32_t r = 0; r < height; ++r) {
        // r counts rows from the bottom in the packed bitmap.
        const int32_t srcRow = topDown ? height - 1 - r : r;
        const uint8_t* src = file.data() + offset + static_cast<uint64_t>(srcRow) * srcStride;
        uint8_t* dst = packed.data() + kDibHeaderSize + static_cast<uint64_t>(r) * dstStride;
        if (step == 3) {
            std::memcpy(dst, src, static_cast<size_t>(width) * 3);
        } else {
            for (int32_t x = 0; x < width; ++x) {
                std::memcpy(dst + 3 * x, src + step * x, 3);
            }
        }
    }
    image->width = width;
    image->height = height;
    image->packedDib.swap(packed);
    return true;
}

std::vector<uint8_t> EncodeBmp24(int32_t width, int32_t height, const std::vector<uint8_t>& bgrTopDown)
{
    uint64_t stride = 0;
    DibStride(width, 24, &stride);
    const size_t pixelBytes = static_cast<size_t>(stride) * static_cast<size_t>(height);
    std::vector<uint8_t> out(kFileHeaderSize + 40 + pixelBytes, 0);
    out[0] = 'B';
    out[1] = 'M';
    PutU32(out, 2, static_cast<uint32_t>(out.size()));
    PutU32(out, 10, static_cast<uint32_t>(kFileHeaderSize + 40));
    WritePackedDibHeader(out.data() + kFileHeaderSize, width, height);
    for (int32_t r = 0; r < height; ++r) {
        const uint8_t* src = bgrTopDown.data() + static_cast<size_t>(height - 1 - r) * width * 3;
        std::memcpy(out.data() + kFileHeaderSize + 40 + static_cast<size_t>(r) * stride, src,
                    static_cast<size_t>(width) * 3);
    }
    return out;
}
