// A picture file read a band of rows at a time where its kind allows: PNG
// but interlaced, JPEG, and TIFF but the pages TiffRows reads whole. Every
// other file is decoded whole, and its rows are read from memory. A PNG
// can be read from disk a piece at a time; the other kinds are read from
// their bytes in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "vellaro-diff/io/ByteView.h"
#include "vellaro-diff/io/Picture.h"
#include "vellaro-diff/io/RowSource.h"

struct PictureRows {
    std::unique_ptr<ByteView> file;  // a file read from disk as the rows are asked for
    std::unique_ptr<RowSource> rows;
    Picture whole;      // the picture, where it is read whole
    int32_t pages = 1;  // the pages the file holds (a TIFF may hold several); the first is read
    bool Whole() const { return !whole.Empty(); }
};

// Opens the file's bytes, which must outlive `out`. The header is read and
// checked as the whole readers check it; a picture read whole is decoded
// here. False with the problem.
bool OpenPictureRows(const uint8_t* data, size_t size, PictureRows* out, Problem* problem);

// Whether OpenPictureRows reads the file a band at a time, told from its
// header without decoding it.
bool ReadsInBands(const uint8_t* data, size_t size);

// Whether a file that starts with these bytes is read from disk as its rows
// are asked for (a PNG but an interlaced one): the rest need its bytes in
// memory.
bool ReadsFromDisk(const uint8_t* start, size_t size);

// Opens such a file on disk; false with the problem.
bool OpenPictureFileRows(const std::string& path, PictureRows* out, Problem* problem);
