#include "vellaro-diff/io/PictureSize.h"

#include <cstring>

#include "analysis/ByteOrder.h"
#include "vellaro-diff/io/BmpReader.h"
#include "vellaro-diff/io/PngFormat.h"
#if defined(VELLARO_IMAGE_LIBRARIES)
#include <webp/decode.h>

#include "vellaro-diff/io/JpegReader.h"
#include "vellaro-diff/io/TiffReader.h"
#include "vellaro-diff/io/WebpReader.h"
#endif

namespace {

uint16_t ReadU16BE(const uint8_t* p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

bool PngSize(const uint8_t* data, size_t size, int64_t* width, int64_t* height)
{
    if (size < 24 || std::memcmp(data, kPngSignature, sizeof(kPngSignature)) != 0 ||
        std::memcmp(data + 12, "IHDR", 4) != 0) {
        return false;
    }
    *width = ReadU32BE(data + 16);
    *height = ReadU32BE(data + 20);
    return true;
}

bool BmpSize(const uint8_t* data, size_t size, int64_t* width, int64_t* height)
{
    if (size < 26 || !LooksLikeBmp(data, size)) {
        return false;
    }
    if (ReadU32LE(data + 14) == 12) {  // the core header: 16-bit sides
        *width = ReadU16LE(data + 18);
        *height = ReadU16LE(data + 20);
    } else {
        *width = static_cast<int32_t>(ReadU32LE(data + 18));
        const int64_t rows = static_cast<int32_t>(ReadU32LE(data + 22));
        *height = rows < 0 ? -rows : rows;
    }
    return true;
}

#if defined(VELLARO_IMAGE_LIBRARIES)
// The frame header's size, walking the segments before it.
bool JpegSize(const uint8_t* data, size_t size, int64_t* width, int64_t* height, bool* progressive)
{
    if (!LooksLikeJpeg(data, size)) {
        return false;
    }
    size_t at = 2;
    while (at + 4 <= size) {
        if (data[at] != 0xFF) {
            return false;
        }
        const uint8_t marker = data[at + 1];
        if (marker == 0xFF) {  // fill
            ++at;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length
            at += 2;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) {  // the scan before any frame
            return false;
        }
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (at + 9 > size) {
                return false;
            }
            *height = ReadU16BE(data + at + 5);
            *width = ReadU16BE(data + at + 7);
            *progressive = (marker & 3) == 2;  // SOF2, SOF6, SOF10, SOF14
            return true;
        }
        at += 2 + static_cast<size_t>(ReadU16BE(data + at + 2));
    }
    return false;
}

bool WebpSize(const uint8_t* data, size_t size, int64_t* width, int64_t* height)
{
    int w = 0, h = 0;
    if (!LooksLikeWebp(data, size) || !WebPGetInfo(data, size, &w, &h)) {
        return false;
    }
    *width = w;
    *height = h;
    return true;
}

// The first directory's ImageWidth and ImageLength (classic TIFF).
bool TiffSize(const uint8_t* data, size_t size, int64_t* width, int64_t* height)
{
    if (size < 8 || !LooksLikeTiff(data, size)) {
        return false;
    }
    const bool big = data[0] == 'M';
    const auto u16 = [&](size_t at) { return big ? ReadU16BE(data + at) : ReadU16LE(data + at); };
    const auto u32 = [&](size_t at) { return big ? ReadU32BE(data + at) : ReadU32LE(data + at); };
    if (u16(2) != 42) {
        return false;
    }
    const uint64_t directory = u32(4);
    if (directory + 2 > size) {
        return false;
    }
    const uint64_t entries = u16(static_cast<size_t>(directory));
    bool haveWidth = false, haveHeight = false;
    for (uint64_t i = 0; i < entries; ++i) {
        const uint64_t at = directory + 2 + 12 * i;
        if (at + 12 > size) {
            return false;
        }
        const size_t e = static_cast<size_t>(at);
        const uint16_t tag = u16(e), type = u16(e + 2);
        if ((tag != 256 && tag != 257) || u32(e + 4) != 1 || (type != 3 && type != 4)) {
            continue;
        }
        const int64_t value = type == 3 ? u16(e + 8) : u32(e + 8);
        (tag == 256 ? *width : *height) = value;
        (tag == 256 ? haveWidth : haveHeight) = true;
    }
    return haveWidth && haveHeight;
}
#endif

}  // namespace

bool PeekPictureSize(const uint8_t* data, size_t size, int64_t* width, int64_t* height, bool* progressive)
{
    bool layered = false;
    if (progressive == nullptr) {
        progressive = &layered;
    }
    *progressive = false;
    return PngSize(data, size, width, height) || BmpSize(data, size, width, height)
#if defined(VELLARO_IMAGE_LIBRARIES)
           || JpegSize(data, size, width, height, progressive) || WebpSize(data, size, width, height) ||
           TiffSize(data, size, width, height)
#endif
        ;
}
