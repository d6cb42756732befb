#include "tools/vellaro-diff/BmpReader.h"

#include <cstring>

#include "analysis/LittleEndian.h"
#include "analysis/PictureExtraction.h"

namespace {

constexpr size_t kFileHeaderSize = 14;

// What the headers of a BMP file say about its pixels.
struct BmpLayout {
    int32_t width = 0;
    int32_t height = 0;       // rows, positive
    bool topDown = false;     // rows stored from the top
    uint16_t bits = 0;        // 24 or 32
    uint64_t offset = 0;      // of the first stored row
    uint64_t headersEnd = 0;  // the rows cannot start before this
    uint64_t stride = 0;      // bytes per stored row
};

// Reads and checks both headers; on failure says why in `problem`.
bool ParseBmpHeaders(const std::vector<uint8_t>& file, BmpLayout* layout, std::string* problem)
{
    if (file.size() < kFileHeaderSize + 4 || file[0] != 'B' || file[1] != 'M') {
        *problem = "not a BMP file";
        return false;
    }
    const uint8_t* info = file.data() + kFileHeaderSize;
    const uint32_t infoSize = ReadU32LE(info);
    if (infoSize < 40 || infoSize > 1024) {
        *problem = "unsupported BMP header";
        return false;
    }
    if (file.size() < kFileHeaderSize + infoSize) {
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
    layout->offset = ReadU32LE(file.data() + 10);
    layout->stride = DibStride(width, bits);
    layout->headersEnd = kFileHeaderSize + infoSize;
    return true;
}

// Copies the stored rows into a packed 24-bit bottom-up bitmap.
std::vector<uint8_t> PackRows(const std::vector<uint8_t>& file, const BmpLayout& bmp, uint64_t packedSize)
{
    const uint64_t dstStride = DibStride(bmp.width, 24);
    std::vector<uint8_t> packed(static_cast<size_t>(packedSize), 0);
    WritePackedDibHeader(packed.data(), bmp.width, bmp.height);
    const size_t step = bmp.bits / 8;
    for (int32_t r = 0; r < bmp.height; ++r) {
        // r counts rows from the bottom in the packed bitmap.
        const int32_t srcRow = bmp.topDown ? bmp.height - 1 - r : r;
        const uint8_t* src = file.data() + bmp.offset + static_cast<uint64_t>(srcRow) * bmp.stride;
        uint8_t* dst = packed.data() + kDibHeaderSize + static_cast<uint64_t>(r) * dstStride;
        if (step == 3) {
            std::memcpy(dst, src, static_cast<size_t>(bmp.width) * 3);
        } else {
            for (int32_t x = 0; x < bmp.width; ++x) {
                std::memcpy(dst + 3 * x, src + step * x, 3);
            }
        }
    }
    return packed;
}

// Reads a BMP of any size the packed block can hold; with a layout, the
// picture must also hold that layout's two pictures.
bool ReadPackedBmp(const std::vector<uint8_t>& file, const PictureLayout* mustHold, CaptureImage* image,
                   std::string* problem)
{
    BmpLayout bmp;
    if (!ParseBmpHeaders(file, &bmp, problem)) {
        return false;
    }
    uint64_t packedSize = 0;
    if (!PackedDibSize(bmp.width, bmp.height, &packedSize) || bmp.stride == 0 ||
        bmp.stride > kMaxPackedDibBytes / static_cast<uint64_t>(bmp.height)) {
        const std::string size = std::to_string(bmp.width) + " x " + std::to_string(bmp.height);
        // Sides are positive here: for a picture of its own the size is all
        // that is wrong.
        *problem = mustHold != nullptr ? "absurd dimensions " + size
                                       : "picture too large (" + size + ", a BMP holds at most 256 MB)";
        return false;
    }
    if (mustHold != nullptr && !WindowFitsLayout(bmp.width, bmp.height, *mustHold)) {
        *problem = "capture too small (" + std::to_string(bmp.width) + " x " + std::to_string(bmp.height) +
                   ", at least 784 x 414 needed)";
        return false;
    }
    if (bmp.offset < bmp.headersEnd ||
        bmp.offset + bmp.stride * static_cast<uint64_t>(bmp.height) > file.size()) {
        *problem = "truncated pixel data";
        return false;
    }
    image->packedDib = PackRows(file, bmp, packedSize);
    image->width = bmp.width;
    image->height = bmp.height;
    return true;
}

}  // namespace

bool ReadCaptureBmp(const std::vector<uint8_t>& file, CaptureImage* image, std::string* problem)
{
    return ReadPackedBmp(file, &kGameLayout, image, problem);
}

bool ReadBmp(const std::vector<uint8_t>& file, CaptureImage* image, std::string* problem)
{
    return ReadPackedBmp(file, nullptr, image, problem);
}

std::vector<uint8_t> EncodeBmp24(int32_t width, int32_t height, const uint8_t* bgrTopDown)
{
    const uint64_t stride = DibStride(width, 24);
    const size_t pixelBytes = static_cast<size_t>(stride) * static_cast<size_t>(height);
    std::vector<uint8_t> out(kFileHeaderSize + 40 + pixelBytes, 0);
    out[0] = 'B';
    out[1] = 'M';
    WriteU32LE(&out[2], static_cast<uint32_t>(out.size()));
    WriteU32LE(&out[10], static_cast<uint32_t>(kFileHeaderSize + 40));
    WritePackedDibHeader(out.data() + kFileHeaderSize, width, height);
    for (int32_t r = 0; r < height; ++r) {
        const uint8_t* src = bgrTopDown + static_cast<size_t>(height - 1 - r) * width * 3;
        std::memcpy(out.data() + kFileHeaderSize + 40 + static_cast<size_t>(r) * stride, src,
                    static_cast<size_t>(width) * 3);
    }
    return out;
}
