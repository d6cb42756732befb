#include "vellaro-diff/io/PngChunkReader.h"

#include <algorithm>
#include <cstring>

#include "analysis/ByteOrder.h"
#include "vellaro-diff/io/Deflate.h"
#include "vellaro-diff/io/Picture.h"
#include "vellaro-diff/io/PngReader.h"

namespace {

bool DepthAllowed(uint8_t colorType, uint8_t depth)
{
    switch (colorType) {
    case kGray:
        return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case kIndexed:
        return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case kRgb:
    case kGrayAlpha:
    case kRgbAlpha:
        return depth == 8 || depth == 16;
    default:
        return false;
    }
}

}  // namespace

bool PngChunkReader::Header(const uint8_t* data, uint32_t size, PngHeader* h, Problem* problem)
{
    if (size != 13) {
        return Fail(problem, "bad IHDR");
    }
    h->width = ReadU32BE(data);
    h->height = ReadU32BE(data + 4);
    h->depth = data[8];
    h->colorType = data[9];
    if (h->width == 0 || h->height == 0 || h->width > kPngMaxLength || h->height > kPngMaxLength) {
        return Fail(problem, "zero or absurd dimensions");
    }
    if (!DepthAllowed(h->colorType, h->depth)) {
        return Fail(problem, "bad colour type or bit depth");
    }
    if (data[10] != 0 || data[11] != 0 || data[12] > 1) {
        return Fail(problem, "unknown compression, filter or interlace method");
    }
    h->interlaced = data[12] == 1;
    return PictureSizeAllowed(h->width, h->height, problem);
}

bool PngChunkReader::Palette(const uint8_t* data, uint32_t size, PngHeader* h, Problem* problem)
{
    if (size == 0 || size % 3 != 0 || size / 3 > 256) {
        return Fail(problem, "bad PLTE");
    }
    h->paletteSize = static_cast<int>(size / 3);
    for (int i = 0; i < h->paletteSize; ++i) {
        std::memcpy(h->palette[i], data + 3 * i, 3);
        h->palette[i][3] = 255;
    }
    return true;
}

bool PngChunkReader::Transparency(const uint8_t* data, uint32_t size, PngHeader* h, Problem* problem)
{
    switch (h->colorType) {
    case kIndexed:
        if (static_cast<int>(size) > h->paletteSize) {
            return Fail(problem, "bad tRNS");
        }
        for (uint32_t i = 0; i < size; ++i) {
            h->palette[i][3] = data[i];
        }
        return true;
    case kGray:
    case kRgb: {
        const uint32_t values = h->colorType == kGray ? 1 : 3;
        if (size != 2 * values) {
            return Fail(problem, "bad tRNS");
        }
        for (uint32_t i = 0; i < values; ++i) {
            h->transparent[i] = static_cast<uint16_t>((data[2 * i] << 8) | data[2 * i + 1]);
        }
        h->transparentColor = true;
        return true;
    }
    default:
        return Fail(problem, "tRNS in a file with an alpha channel");
    }
}

bool PngChunkReader::Read(PngHeader* header, Problem* problem)
{
    if (!LooksLikePng(m_file, m_size)) {
        return Fail(problem, "no PNG signature");
    }
    size_t at = sizeof(kPngSignature);
    bool seenHeader = false;
    while (at < m_size) {
        if (m_size - at < 12) {
            return Fail(problem, "file ends early");
        }
        const uint32_t size = ReadU32BE(m_file + at);
        const uint8_t* type = m_file + at + 4;
        if (size > kPngMaxLength || size > m_size - at - 12) {
            return Fail(problem, "file ends early");
        }
        const uint8_t* data = type + 4;
        if (Crc32(type, size + 4) != ReadU32BE(data + size)) {
            return Fail(problem, "CRC error in a chunk");
        }
        if (!seenHeader && std::memcmp(type, "IHDR", 4) != 0) {
            return Fail(problem, "IHDR is not first");
        }
        bool ok = true;
        if (std::memcmp(type, "IHDR", 4) == 0) {
            ok = !seenHeader && Header(data, size, header, problem);
            seenHeader = true;
        } else if (std::memcmp(type, "PLTE", 4) == 0) {
            ok = m_segments.empty() && Palette(data, size, header, problem);
        } else if (std::memcmp(type, "tRNS", 4) == 0) {
            ok = m_segments.empty() && Transparency(data, size, header, problem);
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            m_segments.push_back(PngSegment{at + 8, size});
            m_dataSize += size;
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            break;
        } else if ((type[0] & 0x20) == 0) {
            return Fail(problem, "unknown critical chunk");
        }
        if (!ok) {
            return problem->empty() ? Fail(problem, "chunks out of order") : false;
        }
        at += 12 + size;
    }
    if (m_segments.empty()) {
        return Fail(problem, "no image data");
    }
    if (header->colorType == kIndexed && header->paletteSize == 0) {
        return Fail(problem, "palette missing");
    }
    return true;
}
