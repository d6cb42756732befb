/*
 * Reads a picture's width and height straight from its file's header. PNG is tried first, then
 * BMP, then (with the image libraries) JPEG, WebP and TIFF, and the first kind whose check passes
 * gives the answer. PNG and BMP are read from fixed offsets, and JPEG by walking its segments up
 * to the frame header. WebP and TIFF go through their libraries' own header readers. Only the JPEG
 * path sets `progressive`.
 */
#include "vellaro-diff/io/PictureSize.h"

#include <cstring>

#include "analysis/ByteOrder.h"
#include "vellaro-diff/io/BmpReader.h"
#include "vellaro-diff/io/PngFormat.h"
#if defined(VELLARO_IMAGE_LIBRARIES)
#include <webp/decode.h>

#include "vellaro-diff/io/JpegReader.h"
#include "vellaro-diff/io/TiffFile.h"
#include "vellaro-diff/io/TiffReader.h"
#include "vellaro-diff/io/WebpReader.h"
#endif

namespace {

uint16_t ReadU16BE(const uint8_t* p)
{
    // Big-endian: the bytes 0x01 0x90 give 400.
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

bool PngSize(const uint8_t* data, size_t size, int64_t* width, int64_t* height)
{
    // IHDR must be the first chunk: its type is at 12, its width at 16 and its height at 20, so 24
    // bytes are needed.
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
    // The DIB header's own size sits at 14, right after the 14-byte file header; a size of 12
    // means the old core header.
    if (ReadU32LE(data + 14) == 12) {  // the core header: 16-bit sides
        *width = ReadU16LE(data + 18);
        *height = ReadU16LE(data + 20);
    } else {
        *width = static_cast<int32_t>(ReadU32LE(data + 18));
        // Height is signed, and a negative count marks rows stored top first, so only its
        // magnitude is kept: -600 gives 600.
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
    // Segments start after the two-byte SOI marker. Each step needs four bytes, the marker and a
    // length, to be present.
    size_t at = 2;
    while (at + 4 <= size) {
        if (data[at] != 0xFF) {  // bytes between segments, which libjpeg skips too
            ++at;
            continue;
        }
        const uint8_t marker = data[at + 1];
        if (marker == 0xFF) {  // fill
            ++at;
            continue;
        }
        // TEM and RST0 to RST7 stand alone, with no length field to skip.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length
            at += 2;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) {  // the scan before any frame
            return false;
        }
        // Every SOFn marker from C0 to CF except DHT (C4), JPG (C8) and DAC (CC).
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // The frame header is FF, the marker, two length bytes and a precision byte. Height
            // follows at +5 and width at +7, so nine bytes are needed from `at`.
            if (at + 9 > size) {
                return false;
            }
            *height = ReadU16BE(data + at + 5);
            *width = ReadU16BE(data + at + 7);
            *progressive = (marker & 3) == 2;  // SOF2, SOF6, SOF10, SOF14
            return true;
        }
        // The length counts its own two bytes but not the marker: an APP0 at 2 with a length of 16
        // puts the next marker at 20.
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

// The first page's size as libtiff reads its directory (the whole file's
// bytes are needed: a directory may follow the pixels).
bool TiffSize(const uint8_t* data, size_t size, int64_t* width, int64_t* height)
{
    if (!LooksLikeTiff(data, size)) {
        return false;
    }
    // TiffFile is given the whole buffer; a directory it cannot read just gives false here, and
    // its problem is dropped.
    TiffFile file(data, size);
    Problem problem;
    if (!file.Open(&problem)) {
        return false;
    }
    *width = file.Width();
    *height = file.Height();
    return true;
}
#endif

}  // namespace

bool PeekPictureSize(const uint8_t* data, size_t size, int64_t* width, int64_t* height, bool* progressive)
{
    bool layered = false;
    // With no flag asked for, JpegSize writes into a local, so it never tests for null.
    if (progressive == nullptr) {
        progressive = &layered;
    }
    *progressive = false;
    // The flag is cleared first, so every kind but a progressive JPEG reports false. The chain of
    // || stops at the first kind whose header is recognised.
    return PngSize(data, size, width, height) || BmpSize(data, size, width, height)
#if defined(VELLARO_IMAGE_LIBRARIES)
           || JpegSize(data, size, width, height, progressive) || WebpSize(data, size, width, height) ||
           TiffSize(data, size, width, height)
#endif
        ;
}
