#include "vellaro-diff/io/PngWriter.h"

#include <cstring>

#include "analysis/ByteOrder.h"
#include "vellaro-diff/io/Deflate.h"
#include "vellaro-diff/io/PngFilters.h"
#include "vellaro-diff/io/PngFormat.h"

namespace {

void AppendU32BE(std::vector<uint8_t>* out, uint32_t v)
{
    uint8_t bytes[4];
    WriteU32BE(bytes, v);
    out->insert(out->end(), bytes, bytes + 4);
}

void AppendChunk(std::vector<uint8_t>* out, const char* type, const uint8_t* data, size_t size)
{
    AppendU32BE(out, static_cast<uint32_t>(size));
    const size_t start = out->size();
    out->insert(out->end(), type, type + 4);
    if (size > 0) {
        out->insert(out->end(), data, data + size);
    }
    AppendU32BE(out, Crc32(out->data() + start, size + 4));
}

// A whole file around rows that carry their filter bytes already.
bool AssembleFile(const uint8_t* filtered, size_t size, int32_t width, int32_t height, uint8_t colorType,
                  const uint8_t (*palette)[3], int colors, int clear, bool fast, int threads,
                  std::vector<uint8_t>* file)
{
    if (width <= 0 || height <= 0 || size > 0x7fffffffu || !DeflateAvailable()) {
        return false;
    }
    std::vector<uint8_t> out(kPngSignature, kPngSignature + sizeof(kPngSignature));
    uint8_t ihdr[13] = {};
    WriteU32BE(ihdr, static_cast<uint32_t>(width));
    WriteU32BE(ihdr + 4, static_cast<uint32_t>(height));
    ihdr[8] = 8;
    ihdr[9] = colorType;
    AppendChunk(&out, "IHDR", ihdr, sizeof(ihdr));
    if (colors > 0) {
        AppendChunk(&out, "PLTE", palette[0], 3 * static_cast<size_t>(colors));
    }
    if (clear >= 0 && clear < colors) {
        // The palette's alphas up to the see-through entry; those after are opaque.
        std::vector<uint8_t> alphas(static_cast<size_t>(clear) + 1, 255);
        alphas[static_cast<size_t>(clear)] = 0;
        AppendChunk(&out, "tRNS", alphas.data(), alphas.size());
    }
    // One IDAT chunk, deflated straight into its place in the file.
    const size_t lengthAt = out.size();
    AppendU32BE(&out, 0);
    out.insert(out.end(), {'I', 'D', 'A', 'T'});
    const size_t dataAt = out.size();
    // After the data: its CRC and the closing chunk.
    const size_t after = 4 + 12;
    if (!DeflateZlib(filtered, size, fast, &out, threads, after) || out.size() - dataAt > 0x7fffffffu) {
        return false;
    }
    const size_t packed = out.size() - dataAt;
    for (int b = 0; b < 4; ++b) {
        out[lengthAt + b] = static_cast<uint8_t>(packed >> (24 - 8 * b));
    }
    AppendU32BE(&out, Crc32(out.data() + lengthAt + 4, packed + 4));
    AppendChunk(&out, "IEND", nullptr, 0);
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
    PixelBytes filtered(static_cast<size_t>(height) * (rowBytes + 1));
    std::vector<uint8_t> line(rowBytes), previous(rowBytes, 0), scratch(rowBytes);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* out = filtered.data() + static_cast<size_t>(y) * (rowBytes + 1);
        if (compression == PngCompression::kFast) {
            out[0] = kFilterNone;
            row(y, out + 1);
        } else {
            row(y, line.data());
            out[0] = FilterRowAdaptive(line.data(), previous.data(), rowBytes, static_cast<size_t>(channels),
                                       out + 1, scratch.data());
            previous.swap(line);
        }
    }
    return AssembleFile(filtered.data(), filtered.size(), width, height, colorType, nullptr, 0, -1,
                        compression == PngCompression::kFast, 1, file);
}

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
                std::memcpy(out, picture.Row(y), 4 * static_cast<size_t>(picture.width));
            },
            file);
    }
    return Encode(
        picture.width, picture.height, 3, kRgb, compression,
        [&](int32_t y, uint8_t* out) {
            const uint8_t* in = picture.Row(y);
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
    if (colors < 1 || colors > 256) {
        return false;
    }
    const size_t size = static_cast<size_t>(height) * (static_cast<size_t>(width) + 1);
    return AssembleFile(rows, size, width, height, kIndexed, palette, colors, clear, true, threads, file);
}
