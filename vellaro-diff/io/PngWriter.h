// Writing PNG. The tool's outputs are working files and favour speed (no row
// filters, the fastest deflate level); pictures made to be passed around
// favour size (a filter chosen per row, the highest level).
#pragma once

#include <cstdint>
#include <vector>

#include "vellaro-diff/io/Picture.h"

enum class PngCompression { kFast, kSmall };

// A picture as 8-bit RGB when every pixel is opaque, else RGBA.
bool EncodePng(const Picture& picture, std::vector<uint8_t>* file,
               PngCompression compression = PngCompression::kFast);

// A grey plane of width x height bytes, top row first.
bool EncodeGrayPng(const uint8_t* plane, int32_t width, int32_t height, std::vector<uint8_t>* file);

// An 8-bit palette picture. `rows` holds each row's filter byte (none) and
// then its width indices, as PNG stores it; `palette` holds `colors`
// entries of red, green, blue; entry `clear`, if any, is see-through.
// Deflated on `threads` threads (the bytes are the same whatever the
// threads).
bool EncodeIndexedPng(const uint8_t* rows, int32_t width, int32_t height, const uint8_t (*palette)[3],
                      int colors, std::vector<uint8_t>* file, int threads = 1, int clear = -1);
