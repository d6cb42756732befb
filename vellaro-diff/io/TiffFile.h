// A TIFF file's first page read through libtiff from the file's bytes: the
// checks before its pixels are decoded, and its rows as RGBA, all of them
// or a band at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <tiffio.h>

#include "vellaro-diff/io/Problem.h"

class TiffFile {
public:
    // The file's bytes, as libtiff's client procedures see them; they stay
    // the caller's, and must outlive the reader.
    struct Bytes {
        const uint8_t* data;
        size_t size;
        size_t at;
    };

    TiffFile(const uint8_t* data, size_t size);
    ~TiffFile();
    TiffFile(const TiffFile&) = delete;
    TiffFile& operator=(const TiffFile&) = delete;

    // Opens the first page and checks its size against the limits, and the
    // pixel data its directory declares against what its coded strips or
    // tiles can make; then starts libtiff's RGBA reader. False with the
    // problem.
    bool Open(Problem* problem);
    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }
    int32_t Pages() const { return m_pages; }
    // True when a band of rows can be read on its own: the page says how
    // its samples are read, its first row is its top one, and no row is
    // coded together with the next (YCbCr with its colour shared by rows).
    bool ReadsInBands() const { return m_readsInBands; }

    // Rows [y, y + rows) as RGBA, top row first, into `into` (packed).
    bool ReadRgba(int32_t y, int32_t rows, uint8_t* into, Problem* problem);

private:
    bool Unreadable(Problem* problem, const char* otherwise);

    Bytes m_bytes;
    std::string m_error;  // libtiff's first error
    TIFFOpenOptions* m_options = nullptr;
    TIFF* m_tiff = nullptr;
    TIFFRGBAImage m_reader{};
    bool m_reading = false;
    bool m_premultiplied = false;
    bool m_readsInBands = true;
    int32_t m_width = 0, m_height = 0, m_pages = 1;
};
