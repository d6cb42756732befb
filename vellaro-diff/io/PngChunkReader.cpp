/*
 * Walks a PNG's chunks through a ByteView, which is either memory or a file on disk, and fills a
 * PngHeader from them. Read starts after the eight-byte signature and moves on by 12 bytes plus
 * each chunk's data. ChunkAt checks that each chunk fits the file and that its CRC matches,
 * reading large chunks in pieces. IHDR, PLTE and tRNS are fetched and parsed. IDAT chunks are only
 * recorded, by offset and size, in m_segments and summed into m_dataSize. IHDR must come first,
 * PLTE and tRNS must come before the first IDAT, and IEND ends the walk.
 */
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
    // The bit depths allowed for each PNG colour type; any unknown type is refused.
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
    // IHDR is 13 bytes: width and height (4 big-endian bytes each), then depth, colour type,
    // compression, filter and interlace.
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
    // Compression and filter method 0 are the only ones defined; interlace is 0 (none) or 1
    // (Adam7).
    if (data[10] != 0 || data[11] != 0 || data[12] > 1) {
        return Fail(problem, "unknown compression, filter or interlace method");
    }
    h->interlaced = data[12] == 1;
    // The picture-size limit is the last check, and its result and problem become Header's.
    return PictureSizeAllowed(h->width, h->height, problem);
}

bool PngChunkReader::Palette(const uint8_t* data, uint32_t size, PngHeader* h, Problem* problem)
{
    // A PLTE holds between 1 and 256 three-byte entries: 48 bytes give 16 colours.
    if (size == 0 || size % 3 != 0 || size / 3 > 256) {
        return Fail(problem, "bad PLTE");
    }
    h->paletteSize = static_cast<int>(size / 3);
    for (int i = 0; i < h->paletteSize; ++i) {
        std::memcpy(h->palette[i], data + 3 * i, 3);
        // Each entry starts opaque, so a later tRNS lowers only the first entries it lists.
        h->palette[i][3] = 255;
    }
    return true;
}

bool PngChunkReader::Transparency(const uint8_t* data, uint32_t size, PngHeader* h, Problem* problem)
{
    switch (h->colorType) {
    case kIndexed:
        // A tRNS holds one alpha byte per palette entry, at most as many as the palette holds;
        // entries past its end stay 255. A tRNS that comes before PLTE sees paletteSize 0, so only
        // an empty one passes.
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
        // Each value is two big-endian bytes: 2 bytes for grey, 6 for RGB.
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
        // Colour types with an alpha channel carry no tRNS.
        return Fail(problem, "tRNS in a file with an alpha channel");
    }
}

// Whether the chunk at `at`, of `size` bytes of data, has the CRC it
// carries: read a piece at a time, as a chunk may be large.
bool PngChunkReader::ChunkCrcRight(uint64_t at, uint32_t size, bool* read)
{
    uint32_t crc = 0;
    // The CRC covers the chunk's type and data, from at+4 up to the stored CRC at at+8+size.
    const uint64_t end = at + 8 + size;
    for (uint64_t from = at + 4; from < end;) {
        // Pieces are at most 1 MiB, so a view of a file on disk never has to hand back a whole
        // large IDAT at once.
        const size_t piece = static_cast<size_t>(std::min<uint64_t>(end - from, uint64_t{1} << 20));
        const uint8_t* bytes = m_view->At(from, piece);
        if (bytes == nullptr) {
            *read = false;
            return false;
        }
        // The running CRC is passed back in, so all the pieces give one value.
        crc = Crc32(bytes, piece, crc);
        from += piece;
    }
    const uint8_t* stored = m_view->At(end, 4);
    *read = stored != nullptr;
    return *read && crc == ReadU32BE(stored);
}

// The length and type of the chunk at `at`, which must lie within the file
// and carry the right CRC; false with the problem.
bool PngChunkReader::ChunkAt(uint64_t at, uint32_t* size, char type[4], Problem* problem)
{
    const uint8_t* head = m_view->At(at, 8);
    if (head == nullptr) {
        return problem->Say(TroubleKind::kUnreadable, "read error");
    }
    *size = ReadU32BE(head);
    std::memcpy(type, head + 4, 4);
    // The data plus the 12 bytes of length, type and CRC must fit in what is left of the file.
    // Read has already checked that 12 bytes remain, so the subtraction cannot wrap. For example,
    // a 100-byte file with a chunk at 33 allows 55 bytes of data.
    if (*size > kPngMaxLength || *size > m_view->Size() - at - 12) {
        return Fail(problem, "file ends early");
    }
    bool read = true;
    if (!ChunkCrcRight(at, *size, &read)) {
        return read ? Fail(problem, "CRC error in a chunk")
                    : problem->Say(TroubleKind::kUnreadable, "read error");
    }
    return true;
}

bool PngChunkReader::Read(PngHeader* header, Problem* problem)
{
    const uint64_t fileSize = m_view->Size();
    // Up to eight bytes are read, fewer from a shorter file, so At is never asked for bytes past
    // the end.
    const uint8_t* start = m_view->At(0, static_cast<size_t>(std::min<uint64_t>(fileSize, 8)));
    if (start == nullptr || !LooksLikePng(start, static_cast<size_t>(std::min<uint64_t>(fileSize, 8)))) {
        return Fail(problem, "no PNG signature");
    }
    uint64_t at = sizeof(kPngSignature);
    bool seenHeader = false;
    while (at < fileSize) {
        // Each chunk needs at least its 12 bytes of length, type and CRC.
        if (fileSize - at < 12) {
            return Fail(problem, "file ends early");
        }
        uint32_t size = 0;
        char type[4];
        if (!ChunkAt(at, &size, type, problem)) {
            return false;
        }
        if (!seenHeader && std::memcmp(type, "IHDR", 4) != 0) {
            return Fail(problem, "IHDR is not first");
        }
        // The chunks read here are small: a header, at most 256 colours.
        const bool small = std::memcmp(type, "IHDR", 4) == 0 || std::memcmp(type, "PLTE", 4) == 0 ||
                           std::memcmp(type, "tRNS", 4) == 0;
        // Only these three chunks are fetched. IDAT and other chunks have their CRC checked, but
        // their data is not read here.
        const uint8_t* data = small ? m_view->At(at + 8, size) : nullptr;
        if (small && data == nullptr) {
            return problem->Say(TroubleKind::kUnreadable, "read error");
        }
        bool ok = true;
        if (std::memcmp(type, "IHDR", 4) == 0) {
            // A second IHDR fails without Header being called, and so without a problem set; the
            // check below reports it as an order error.
            ok = !seenHeader && Header(data, size, header, problem);
            seenHeader = true;
        } else if (std::memcmp(type, "PLTE", 4) == 0) {
            // PLTE and tRNS must come before the first IDAT, that is, while no segment has been
            // recorded.
            ok = m_segments.empty() && Palette(data, size, header, problem);
        } else if (std::memcmp(type, "tRNS", 4) == 0) {
            ok = m_segments.empty() && Transparency(data, size, header, problem);
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            m_segments.push_back(PngSegment{at + 8, size});
            m_dataSize += size;
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            // IEND stops the walk; any bytes after it are never read.
            break;
        } else if ((type[0] & 0x20) == 0) {
            // A clear bit 5 in the first letter (upper case) marks a chunk the picture cannot be
            // read without; unknown lower-case chunks are skipped.
            return Fail(problem, "unknown critical chunk");
        }
        if (!ok) {
            // A false with no problem set comes from an order rule, not from a parser, which
            // always sets one.
            return problem->empty() ? Fail(problem, "chunks out of order") : false;
        }
        // The walk moves past the data and its 12 surrounding bytes: a 13-byte IHDR at 8 puts the
        // next chunk at 33.
        at += 12 + uint64_t{size};
    }
    if (m_segments.empty()) {
        return Fail(problem, "no image data");
    }
    // Indexed pixels need a palette; paletteSize is still 0 when no PLTE came.
    if (header->colorType == kIndexed && header->paletteSize == 0) {
        return Fail(problem, "palette missing");
    }
    return true;
}
