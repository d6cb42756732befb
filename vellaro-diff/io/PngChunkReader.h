// The chunks of a PNG file before its pixels, read and checked: the
// header, the palette and the transparent colour, and where the IDAT
// chunks' compressed pixel data lies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "vellaro-diff/io/ByteView.h"
#include "vellaro-diff/io/Deflate.h"
#include "vellaro-diff/io/PngFormat.h"
#include "vellaro-diff/io/Problem.h"

// Everything the chunks before the pixels say.
struct PngHeader {
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t depth = 0;
    uint8_t colorType = 0;
    bool interlaced = false;
    uint8_t palette[256][4] = {};  // red, green, blue, alpha
    int paletteSize = 0;
    bool transparentColor = false;  // tRNS of a grey or RGB file
    uint16_t transparent[3] = {};   // its grey, or red, green, blue, at the file's depth

    int Channels() const
    {
        switch (colorType) {
        case kRgb:
            return 3;
        case kGrayAlpha:
            return 2;
        case kRgbAlpha:
            return 4;
        default:
            return 1;
        }
    }
    size_t BitsPerPixel() const { return static_cast<size_t>(Channels()) * depth; }
    size_t RowBytes(uint32_t pixels) const { return (pixels * BitsPerPixel() + 7) / 8; }
    size_t FilterUnit() const { return std::max<size_t>(1, BitsPerPixel() / 8); }
};

// A piece of the compressed pixel data: one IDAT chunk's contents.
struct PngSegment {
    uint64_t at;
    size_t size;
};

// The chunks of a file, checked as they are read; the pixel data is the
// IDAT chunks' contents one after the other.
class PngChunkReader {
public:
    PngChunkReader(const uint8_t* data, size_t size) : m_memory(data, size), m_view(&m_memory) {}
    // The file's bytes through `view`, which must outlive the reader.
    explicit PngChunkReader(ByteView* view) : m_memory(nullptr, 0), m_view(view) {}
    PngChunkReader(const PngChunkReader&) = delete;
    PngChunkReader& operator=(const PngChunkReader&) = delete;

    // Reads every chunk up to IEND; false with the problem, "unreadable PNG
    // (...)" or a size beyond the limits.
    bool Read(PngHeader* header, Problem* problem);
    const std::vector<PngSegment>& Segments() const { return m_segments; }
    uint64_t DataSize() const { return m_dataSize; }
    // Before anything large is allocated: false, with the problem, when the
    // pixel data cannot inflate to the `inflated` bytes the picture needs.
    bool DataCanHold(const PngHeader& header, uint64_t inflated, Problem* problem)
    {
        if (inflated <= MostInflatedBytes(m_dataSize)) {
            return true;
        }
        return Fail(problem, std::to_string(m_dataSize) + " bytes of image data cannot hold " +
                                 std::to_string(header.width) + " x " + std::to_string(header.height) +
                                 " pixels");
    }

private:
    bool Fail(Problem* problem, const std::string& why)
    {
        *problem = "unreadable PNG (" + why + ")";
        return false;
    }
    bool Header(const uint8_t* data, uint32_t size, PngHeader* header, Problem* problem);
    bool Palette(const uint8_t* data, uint32_t size, PngHeader* header, Problem* problem);
    bool Transparency(const uint8_t* data, uint32_t size, PngHeader* header, Problem* problem);

    bool ChunkAt(uint64_t at, uint32_t* size, char type[4], Problem* problem);
    bool ChunkCrcRight(uint64_t at, uint32_t size, bool* read);

    MemoryView m_memory;
    ByteView* m_view;
    std::vector<PngSegment> m_segments;
    uint64_t m_dataSize = 0;
};
