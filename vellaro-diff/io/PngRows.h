// A PNG read a band of rows at a time: its pixel data is inflated as the
// rows are asked for (zlib's inflate, which can stop anywhere in a stream),
// so that a few rows of pixels are held however tall the picture is; read
// from disk, a piece of the file is held too, not the file. An
// interlaced file holds its rows in seven passes over the whole picture and
// is read whole instead (PngReader.h).
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "vellaro-diff/io/ByteView.h"
#include "vellaro-diff/io/PngChunkReader.h"
#include "vellaro-diff/io/RowSource.h"

class PngRows : public RowSource {
public:
    // The file's bytes stay the caller's, and must outlive the reader.
    PngRows(const uint8_t* file, size_t size);
    // The file's bytes through `view` (a file read from disk as the rows
    // are asked for), which must outlive the reader.
    explicit PngRows(ByteView* view);
    ~PngRows() override;
    PngRows(const PngRows&) = delete;
    PngRows& operator=(const PngRows&) = delete;

    // Reads the chunks before the pixels. False with the problem for a file
    // the whole reader refuses as well: the same checks, the same lines.
    bool Open(Problem* problem);
    bool Interlaced() const { return m_header.interlaced; }

    int32_t Width() const override { return static_cast<int32_t>(m_header.width); }
    int32_t Height() const override { return static_cast<int32_t>(m_header.height); }
    // After the last row, the pixel data must end too.
    bool ReadRows(int32_t rows, uint8_t* into, Problem* problem) override;

private:
    bool NextChunkIfNeeded(Problem* problem);
    bool MoreData() const;
    bool Inflate(uint8_t* out, size_t size, Problem* problem);
    bool DataEnds(Problem* problem);
    void ToRgba(const uint8_t* row, uint8_t* rgba) const;

    MemoryView m_memory;
    ByteView* m_view;
    PngChunkReader m_chunks;
    PngHeader m_header;
    z_stream m_stream{};
    bool m_streamOpen = false;
    size_t m_segment = 0;                    // the next IDAT chunk to inflate
    size_t m_segmentLeft = 0;                // of the chunk being inflated, bytes not yet handed in
    uint32_t m_next = 0;                     // the next row
    size_t m_rowBytes = 0;                   // of a row without its filter byte
    std::vector<uint8_t> m_row, m_previous;  // filter byte first; the row above unfiltered
};
