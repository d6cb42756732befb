// A TIFF's first page read a band of rows at a time (libtiff decodes the
// strips or tiles a band lies in), with the whole reader's checks
// (TiffReader.h); a broken strip, decoded in parts, may be named by another
// of its faults. A page stored from its bottom row up, whose rows share
// their colour (YCbCr subsampled across rows), or that does not say what
// its samples are, is read whole instead.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vellaro-diff/io/RowSource.h"
#include "vellaro-diff/io/TiffFile.h"

class TiffRows : public RowSource {
public:
    // The file's bytes stay the caller's, and must outlive the reader.
    TiffRows(const uint8_t* file, size_t size) : m_file(file, size) {}

    bool Open(Problem* problem) { return m_file.Open(problem); }
    bool ReadsInBands() const { return m_file.ReadsInBands(); }
    int32_t Pages() const { return m_file.Pages(); }

    int32_t Width() const override { return m_file.Width(); }
    int32_t Height() const override { return m_file.Height(); }
    bool ReadRows(int32_t rows, uint8_t* into, Problem* problem) override;

private:
    TiffFile m_file;
    int32_t m_next = 0;
};
