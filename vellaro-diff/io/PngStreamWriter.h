// A PNG file written as its rows come, a band at a time: the pixel data is
// deflated in DeflateStream's pieces into IDAT chunks, as many as it needs,
// so that the file's bytes are those of the rows written all at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "vellaro-diff/io/Deflate.h"
#include "vellaro-diff/io/PngFormat.h"

// What the chunks before the pixels say: the size, the colour type (8 bits
// a sample) and, for a palette picture, its `colors` entries with entry
// `clear`, if any, see-through.
struct PngLayout {
    int32_t width = 0;
    int32_t height = 0;
    uint8_t colorType = kRgb;
    const uint8_t (*palette)[3] = nullptr;
    int colors = 0;
    int clear = -1;
};

class PngStreamWriter {
public:
    // Writes into `file`, which must outlive the writer; an IDAT chunk holds
    // at most `chunkLimit` bytes.
    explicit PngStreamWriter(std::vector<uint8_t>* file, uint32_t chunkLimit = kPngMaxLength)
        : m_file(file), m_chunkLimit(chunkLimit)
    {
    }

    // The signature and the chunks before the pixels; false for a layout no
    // PNG has, or a build that writes no PNG.
    bool Begin(const PngLayout& layout);
    // Rows that carry their filter bytes, the next ones in order, deflated
    // fast on `threads` threads.
    bool Add(const uint8_t* rows, size_t size, int threads = 1);
    // Every row at once, deflated fast or small: the whole writer's way.
    bool AddAll(const uint8_t* rows, size_t size, bool fast, int threads = 1);
    // Ends the pixel data and the file; false when the rows given are not
    // the picture's.
    bool Finish();

private:
    void AppendChunk(const char* type, const uint8_t* data, size_t size);
    void OpenData();
    void SplitData();
    void CloseData();

    std::vector<uint8_t>* m_file;
    uint32_t m_chunkLimit;
    DeflateStream m_deflate;
    uint64_t m_expected = 0;  // the bytes of the rows with their filter bytes
    uint64_t m_given = 0;
    size_t m_lengthAt = 0;  // where the open IDAT chunk's length is
    bool m_whole = false;   // the data went in at once, and is deflated
    bool m_failed = false;
};
