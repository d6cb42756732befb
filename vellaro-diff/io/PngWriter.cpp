/*
 * Encodes pictures as PNG files held in memory. Each entry point turns its pixels into rows that
 * begin with a filter byte and hands them all at once to a PngStreamWriter, which writes the
 * signature, the header chunks, the IDAT data and the end. EncodePng first checks alpha and writes
 * RGB when every pixel is opaque. Encode builds the rows through a callback, and EncodeIndexedPng
 * takes rows that are already filtered. The caller's vector is replaced only when the whole file
 * has been made.
 */
#include "vellaro-diff/io/PngWriter.h"

#include <cstring>

#include "vellaro-diff/io/Deflate.h"
#include "vellaro-diff/io/PngFilters.h"
#include "vellaro-diff/io/PngFormat.h"
#include "vellaro-diff/io/PngStreamWriter.h"

namespace {

// A whole file around rows that carry their filter bytes already.
bool AssembleFile(const uint8_t* filtered, size_t size, const PngLayout& layout, bool fast, int threads,
                  std::vector<uint8_t>* file)
{
    // The file is built in a local vector and swapped in only on success, so a failed write leaves
    // `file` as it was.
    std::vector<uint8_t> out;
    PngStreamWriter writer(&out);
    // Finish fails unless exactly height x (row bytes + 1) bytes went in, and Begin refuses sizes
    // of zero or less.
    if (!writer.Begin(layout) || !writer.AddAll(filtered, size, fast, threads) || !writer.Finish()) {
        return false;
    }
    file->swap(out);
    return true;
}

// Rows of `channels` bytes a pixel, given by `row(y, out)`, filtered for the
// file: no filter when speed counts, else the filter each row packs best with.
template <typename RowSource>
bool Encode(int32_t width, int32_t height, int channels, uint8_t colorType, PngCompression compression,
            RowSource row, std::vector<uint8_t>* file)
{
    if (width <= 0 || height <= 0) {
        return false;
    }
    const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(channels);
    // Each row takes one filter byte plus its samples: a 3 x 2 RGB picture needs 2 x (9 + 1) = 20
    // bytes.
    PixelBytes filtered(static_cast<size_t>(height) * (rowBytes + 1));
    std::vector<uint8_t> line(rowBytes), previous(rowBytes, 0), scratch(rowBytes);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* out = filtered.data() + static_cast<size_t>(y) * (rowBytes + 1);
        if (compression == PngCompression::kFast) {
            out[0] = kFilterNone;
            // In fast mode the callback writes straight after the filter byte, with no copy.
            row(y, out + 1);
        } else {
            row(y, line.data());
            // The adaptive filter needs the unfiltered row above; `previous` starts as zeros for
            // the top row.
            out[0] = FilterRowAdaptive(line.data(), previous.data(), rowBytes, static_cast<size_t>(channels),
                                       out + 1, scratch.data());
            // The row just read becomes the row above, and the old buffer is overwritten by the
            // next callback.
            previous.swap(line);
        }
    }
    PngLayout layout;
    layout.width = width;
    layout.height = height;
    layout.colorType = colorType;
    return AssembleFile(filtered.data(), filtered.size(), layout, compression == PngCompression::kFast, 1,
                        file);
}

// Pixels are 4 bytes each in RGBA order, and the scan stops at the first alpha below 255.
bool Opaque(const Picture& picture)
{
    for (int32_t y = 0; y < picture.height; ++y) {
        const uint8_t* row = picture.Row(y);
        for (int32_t x = 0; x < picture.width; ++x) {
            if (row[4 * static_cast<size_t>(x) + 3] != 255) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

bool EncodePng(const Picture& picture, std::vector<uint8_t>* file, PngCompression compression)
{
    if (!Opaque(picture)) {
        return Encode(
            picture.width, picture.height, 4, kRgbAlpha, compression,
            [&](int32_t y, uint8_t* out) {
                // With transparency kept, each row is copied as it is: width x 4 bytes.
                std::memcpy(out, picture.Row(y), 4 * static_cast<size_t>(picture.width));
            },
            file);
    }
    return Encode(
        picture.width, picture.height, 3, kRgb, compression,
        [&](int32_t y, uint8_t* out) {
            const uint8_t* in = picture.Row(y);
            // Drops the alpha byte by stepping 4 bytes in and 3 bytes out per pixel.
            for (int32_t x = 0; x < picture.width; ++x, in += 4, out += 3) {
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
            }
        },
        file);
}

bool EncodeGrayPng(const uint8_t* plane, int32_t width, int32_t height, std::vector<uint8_t>* file)
{
    // Grey planes are always written fast: no filter and the fastest deflate.
    return Encode(
        width, height, 1, kGray, PngCompression::kFast,
        [&](int32_t y, uint8_t* out) {
            std::memcpy(out, plane + static_cast<size_t>(y) * static_cast<size_t>(width),
                        static_cast<size_t>(width));
        },
        file);
}

bool EncodeIndexedPng(const uint8_t* rows, int32_t width, int32_t height, const uint8_t (*palette)[3],
                      int colors, std::vector<uint8_t>* file, int threads, int clear)
{
    const PngLayout layout{width, height, kIndexed, palette, colors, clear};
    // The rows already carry their filter bytes: a 4 x 2 picture is 2 x (4 + 1) = 10 bytes.
    const size_t size = static_cast<size_t>(height) * (static_cast<size_t>(width) + 1);
    return AssembleFile(rows, size, layout, true, threads, file);
}
