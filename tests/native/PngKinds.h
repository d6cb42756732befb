// PNG files of every kind, written and read by libpng (the format's
// reference implementation), to hold our own reader and writer against.
#pragma once

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "vellaro-diff/io/Picture.h"

namespace pngkinds {

struct Kind {
    const char* name;
    int colorType;  // PNG_COLOR_TYPE_*
    int bitDepth;
    bool interlaced;
    bool transparentColor;  // a tRNS chunk: one grey or RGB colour, or palette alphas
};

// RGBA pixels, red first, top row first.
struct Rgba {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;

    uint8_t* At(int x, int y) { return &pixels[(static_cast<size_t>(y) * width + x) * 4]; }
    const uint8_t* At(int x, int y) const { return &pixels[(static_cast<size_t>(y) * width + x) * 4]; }
};

// Our picture as plain RGBA rows, for comparing with libpng's.
inline Rgba FromPicture(const Picture& p)
{
    Rgba out;
    out.width = p.width;
    out.height = p.height;
    for (int32_t y = 0; y < p.height; ++y) {
        out.pixels.insert(out.pixels.end(), p.Row(y), p.Row(y) + 4 * static_cast<size_t>(p.width));
    }
    return out;
}

// RGBA rows as our picture.
inline Picture ToPicture(const Rgba& rgba)
{
    Picture p = NewPicture(rgba.width, rgba.height);
    std::copy(rgba.pixels.begin(), rgba.pixels.end(), p.storage.begin());
    return p;
}

inline void WriteToVector(png_structp png, png_bytep data, png_size_t n)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

inline void FlushNothing(png_structp) {}

// The picture's rows as a file of `kind` stores them: grey kinds keep the
// green channel, at their depth (the top bits); 16-bit kinds repeat each
// byte (v * 257); palette kinds index the picture's colours, which are
// listed with their alphas in `entries` and `alphas`.
inline std::vector<uint8_t> PackRows(const Rgba& picture, const Kind& kind, size_t* rowBytes,
                                     std::vector<png_color>* entries, std::vector<png_byte>* alphas)
{
    const bool grey = (kind.colorType & PNG_COLOR_MASK_COLOR) == 0;
    const bool palette = kind.colorType == PNG_COLOR_TYPE_PALETTE;
    const bool alpha = (kind.colorType & PNG_COLOR_MASK_ALPHA) != 0;
    const int channels = palette ? 1 : (grey ? 1 : 3) + (alpha ? 1 : 0);
    const int depth = kind.bitDepth;
    std::map<uint32_t, int> colors;
    *rowBytes = (static_cast<size_t>(picture.width) * channels * depth + 7) / 8;
    std::vector<uint8_t> rows(*rowBytes * picture.height, 0);
    for (int y = 0; y < picture.height; ++y) {
        uint8_t* row = &rows[*rowBytes * y];
        for (int x = 0; x < picture.width; ++x) {
            const uint8_t* p = picture.At(x, y);
            unsigned samples[4] = {};
            if (palette) {
                const uint32_t key = (uint32_t{p[0]} << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
                auto found = colors.find(key);
                if (found == colors.end()) {
                    found = colors.emplace(key, static_cast<int>(entries->size())).first;
                    entries->push_back(png_color{p[0], p[1], p[2]});
                    alphas->push_back(p[3]);
                }
                samples[0] = static_cast<unsigned>(found->second);
            } else if (grey) {
                samples[0] = p[1];
                samples[1] = p[3];
            } else {
                std::copy(p, p + 4, samples);
            }
            for (int c = 0; c < channels; ++c) {
                const unsigned v =
                    palette ? samples[c]
                            : (depth == 16 ? samples[c] * 257 : samples[c] >> (8 - std::min(depth, 8)));
                const size_t bit = (static_cast<size_t>(x) * channels + c) * depth;
                if (depth == 16) {
                    row[bit / 8] = static_cast<uint8_t>(v >> 8);
                    row[bit / 8 + 1] = static_cast<uint8_t>(v);
                } else {
                    row[bit / 8] = static_cast<uint8_t>(row[bit / 8] | (v << (8 - depth - bit % 8)));
                }
            }
        }
    }
    return rows;
}

// Encodes `picture` as `kind` (rows as PackRows makes them); a transparent
// colour is the colour of the top-left pixel.
inline std::vector<uint8_t> Encode(const Rgba& picture, const Kind& kind)
{
    size_t rowBytes = 0;
    std::vector<png_color> entries;
    std::vector<png_byte> alphas;
    std::vector<uint8_t> rows = PackRows(picture, kind, &rowBytes, &entries, &alphas);
    std::vector<png_bytep> pointers;
    for (int y = 0; y < picture.height; ++y) {
        pointers.push_back(&rows[rowBytes * y]);
    }
    const int depth = kind.bitDepth;
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, WriteToVector, FlushNothing);
    png_set_IHDR(png, info, picture.width, picture.height, depth, kind.colorType,
                 kind.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (kind.colorType == PNG_COLOR_TYPE_PALETTE) {
        png_set_PLTE(png, info, entries.data(), static_cast<int>(entries.size()));
        if (kind.transparentColor) {
            png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
        }
    } else if (kind.transparentColor) {
        const uint8_t* corner = picture.At(0, 0);
        auto scale = [&](uint8_t v) {
            return static_cast<png_uint_16>(depth == 16 ? v * 257 : v >> (8 - std::min(depth, 8)));
        };
        png_color_16 color{};
        color.gray = scale(corner[1]);
        color.red = scale(corner[0]);
        color.green = scale(corner[1]);
        color.blue = scale(corner[2]);
        png_set_tRNS(png, info, nullptr, 0, &color);
    }
    png_write_info(png, info);
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

struct ReadState {
    const std::vector<uint8_t>* file;
    size_t at;
};

inline void ReadFromVector(png_structp png, png_bytep out, png_size_t n)
{
    auto* s = static_cast<ReadState*>(png_get_io_ptr(png));
    if (n > s->file->size() - s->at) {
        png_error(png, "file ends early");
    }
    std::memcpy(out, s->file->data() + s->at, n);
    s->at += n;
}

// Decodes any PNG into 8-bit RGBA: samples expanded, 16 bits cut to their
// high byte, grey made colour, a transparent colour or palette alphas made
// an alpha channel, opaque alpha added where there is none.
inline bool Decode(const std::vector<uint8_t>& file, Rgba* picture)
{
    ReadState state{&file, 0};
    // Made before the jump point: libpng's error jumps back over whatever is
    // made after it, destructors and all.
    std::vector<png_bytep> rows;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &state, ReadFromVector);
    png_read_info(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    picture->width = static_cast<int>(png_get_image_width(png, info));
    picture->height = static_cast<int>(png_get_image_height(png, info));
    picture->pixels.assign(static_cast<size_t>(picture->width) * picture->height * 4, 0);
    for (int y = 0; y < picture->height; ++y) {
        rows.push_back(picture->At(0, y));
    }
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace pngkinds
