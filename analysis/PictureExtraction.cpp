#include "analysis/PictureExtraction.h"

#include "analysis/ByteOrder.h"
#include "analysis/LumaRows.h"

uint64_t DibStride(int64_t width, int bitsPerPixel)
{
    if (width <= 0 || bitsPerPixel <= 0 || bitsPerPixel > 32 || width > (int64_t{1} << 30)) {
        return 0;
    }
    return ((static_cast<uint64_t>(width) * static_cast<uint64_t>(bitsPerPixel) + 31) / 32) * 4;
}

bool PackedDibSize(int64_t width, int64_t height, uint64_t* size)
{
    const uint64_t stride = DibStride(width, 24);
    if (height <= 0 || height > (int64_t{1} << 30) || stride == 0) {
        return false;
    }
    if (stride > kMaxPackedDibBytes / static_cast<uint64_t>(height)) {
        return false;
    }
    const uint64_t total = kDibHeaderSize + stride * static_cast<uint64_t>(height);
    if (total > kMaxPackedDibBytes) {
        return false;
    }
    *size = total;
    return true;
}

void WritePackedDibHeader(uint8_t* block, int32_t width, int32_t height)
{
    for (size_t i = 0; i < kDibHeaderSize; ++i) {
        block[i] = 0;
    }
    WriteU32LE(block + 0, 40);
    WriteU32LE(block + 4, static_cast<uint32_t>(width));
    WriteU32LE(block + 8, static_cast<uint32_t>(height));
    block[12] = 1;   // biPlanes
    block[14] = 24;  // biBitCount; biCompression BI_RGB and the rest stay 0
}

ExtractStatus ExtractLumaPlanes(const uint8_t* dib, size_t dibSize, const PictureLayout& layout,
                                uint8_t* leftPlane, uint8_t* rightPlane)
{
    if (dib == nullptr || dibSize < kDibHeaderSize || ReadU32LE(dib) != 40) {
        return ExtractStatus::kBadHeader;
    }
    const int32_t width = static_cast<int32_t>(ReadU32LE(dib + 4));
    const int32_t height = static_cast<int32_t>(ReadU32LE(dib + 8));
    if (width <= 0 || height <= 0 || ReadU16LE(dib + 12) != 1 || ReadU16LE(dib + 14) != 24 ||
        ReadU32LE(dib + 16) != 0) {
        return ExtractStatus::kBadHeader;
    }
    uint64_t blockSize = 0;
    if (!PackedDibSize(width, height, &blockSize)) {
        return ExtractStatus::kTooLarge;
    }
    if (!WindowFitsLayout(width, height, layout)) {
        return ExtractStatus::kTooSmall;
    }
    if (dibSize < blockSize) {
        return ExtractStatus::kTruncated;
    }

    const uint64_t stride = (blockSize - kDibHeaderSize) / static_cast<uint64_t>(height);
    const uint8_t* pixels = dib + kDibHeaderSize;
    const size_t leftByte = 3 * static_cast<size_t>(layout.leftOffset);
    const size_t rightByte = 3 * static_cast<size_t>(RightPictureColumn(layout));
    for (int32_t r = 0; r < layout.height; ++r) {
        const uint8_t* row = pixels + static_cast<size_t>(r + layout.bottomOffset) * stride;
        const size_t out = static_cast<size_t>(r) * static_cast<size_t>(layout.width);
        LumaRow(row + leftByte, layout.width, leftPlane + out);
        LumaRow(row + rightByte, layout.width, rightPlane + out);
    }
    return ExtractStatus::kOk;
}

void ExtractLumaPlane(const uint8_t* topDownBgr, size_t stride, int32_t width, int32_t height, uint8_t* plane)
{
    for (int32_t y = 0; y < height; ++y) {
        const size_t out = static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width);
        LumaRow(topDownBgr + static_cast<size_t>(y) * stride, width, plane + out);
    }
}
