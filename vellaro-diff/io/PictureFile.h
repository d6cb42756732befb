// Pictures as files: reading PNG, JPEG, WebP, TIFF or BMP (told apart by
// their first bytes),
// writing the kind a file's name asks for, and whole files in and out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "vellaro-diff/io/Picture.h"
#include "vellaro-diff/io/PngReader.h"

enum class PictureFormat {
    kPng,
    kBmp,  // colour pictures
    kPgm,  // grey planes
};

// PNG when the name ends in ".png" (any case); else BMP for a colour
// picture, PGM for a grey plane.
PictureFormat FormatOfName(const std::string& path, bool grey);

// Decodes a picture of any of those kinds. On failure says why in `problem`.
bool DecodePicture(const uint8_t* data, size_t size, Picture* picture, Problem* problem);

// The same for a file's bytes, which the reader may take apart and give
// back early (see DecodePngFile).
bool DecodePictureFile(PixelBytes* file, Picture* picture, Problem* problem, InflateTurn* turn = nullptr);

// Reads a picture file whole and decodes it (taking turns at inflating
// through `turn`, where one is given).
bool LoadPicture(const std::string& path, Picture* picture, Problem* problem, InflateTurn* turn = nullptr);

// True for the kinds browsers show as they are: all but TIFF.
bool BrowsersShow(const uint8_t* data, size_t size);

// A colour picture as PNG or BMP.
bool EncodePicture(const Picture& picture, PictureFormat format, std::vector<uint8_t>* file);

// A grey plane (width x height bytes, top row first) as PNG or PGM.
bool EncodeGrayPicture(const uint8_t* plane, int32_t width, int32_t height, PictureFormat format,
                       std::vector<uint8_t>* file);

// The file's size in bytes, or 0 when it cannot be told.
uint64_t FileSize(const std::string& path);

// A plain file opened for reading, and its size; null with the problem
// (file-not-exists, a folder, or unreadable). The caller closes it.
std::FILE* OpenPlainFile(const std::string& path, uint64_t* size, Problem* problem);

// The whole file in one read, into memory that is not cleared first. On
// failure says why in `problem`.
bool ReadFileBytes(const std::string& path, PixelBytes* data, Problem* problem);

// Up to the first `most` bytes of the file (all of a shorter one), and the
// file's size; false when it cannot be read.
bool ReadFileStart(const std::string& path, size_t most, std::vector<uint8_t>* data, uint64_t* size);

// Writes `size` bytes as the whole file; false when they could not all be written.
bool WriteFileBytes(const std::string& path, const void* data, size_t size);
inline bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& data)
{
    return WriteFileBytes(path, data.data(), data.size());
}
