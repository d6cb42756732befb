// PNG files in and out, through libpng. Builds without libpng (the Windows
// build of the analyser) keep the same functions and refuse every call.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/vellaro-diff/Picture.h"

// True when this build reads and writes PNG.
bool PngAvailable();

// True when the file starts with the PNG signature.
bool LooksLikePng(const std::vector<uint8_t>& file);

// Receives a PNG's rows as they are decoded, top row first, in blue, green,
// red order. Start() sees the size before anything is allocated and may
// refuse it (saying why); RowBuffer(y) names where row y is to be written,
// width x 3 bytes, and RowDone(y) follows once it is there.
class PngRowSink {
public:
    virtual ~PngRowSink() = default;
    virtual bool Start(int32_t width, int32_t height, std::string* problem) = 0;
    virtual uint8_t* RowBuffer(int32_t y) = 0;
    virtual void RowDone(int32_t y) = 0;
};

// Decodes any PNG row by row into `sink` (grey, palette, 16-bit and alpha are
// turned into 8-bit colour; alpha is laid on black). Sizes beyond
// kMaxPictureSide are refused before the sink starts. On failure returns
// false and says why in `problem`.
bool DecodePngRows(const std::vector<uint8_t>& file, PngRowSink* sink, std::string* problem);

// Decodes any PNG into a whole picture, as DecodePngRows does. On failure
// returns false, says why in `problem` and leaves `picture` unchanged.
bool DecodePng(const std::vector<uint8_t>& file, Picture* picture, std::string* problem);

// How hard the encoder works: the analyser's outputs are working files and
// favour speed; pictures made to be passed around favour size.
enum class PngCompression { kFast, kSmall };

// Encodes a colour picture, or a grey plane of width x height bytes (top row
// first), as PNG.
bool EncodePng(const Picture& picture, std::vector<uint8_t>* file,
               PngCompression compression = PngCompression::kFast);
bool EncodeGreyPng(const uint8_t* plane, int32_t width, int32_t height, std::vector<uint8_t>* file);
