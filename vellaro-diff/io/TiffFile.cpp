#include "vellaro-diff/io/TiffFile.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "vellaro-diff/io/Picture.h"

namespace {

// The most a byte of coded data can make, by compression: PackBits repeats
// a byte at most 128 times for two; an LZW code of 9 to 12 bits stands for
// at most 4,096 bytes; Deflate makes at most 1,032 bytes a byte.
struct Codec {
    uint16_t compression;
    uint64_t mostPerByte;
};
constexpr Codec kCodecs[] = {
    {COMPRESSION_NONE, 1},
    {COMPRESSION_PACKBITS, 64},
    {COMPRESSION_LZW, 4096 * 8 / 9 + 1},
    {COMPRESSION_ADOBE_DEFLATE, 1032},
    {COMPRESSION_DEFLATE, 1032},
};
// What libtiff may take in one allocation of its own (a strip's buffer, a
// directory's arrays): a strip of the widest picture, many rows high.
constexpr tmsize_t kMostLibraryBlock = 256 << 20;

tmsize_t ReadBytes(thandle_t handle, void* buffer, tmsize_t count)
{
    auto* file = static_cast<TiffFile::Bytes*>(handle);
    const size_t n = std::min(static_cast<size_t>(count), file->size - file->at);
    std::memcpy(buffer, file->data + file->at, n);
    file->at += n;
    return static_cast<tmsize_t>(n);
}

tmsize_t WriteNothing(thandle_t, void*, tmsize_t)
{
    return 0;
}

toff_t Seek(thandle_t handle, toff_t offset, int whence)
{
    auto* file = static_cast<TiffFile::Bytes*>(handle);
    const uint64_t base = whence == SEEK_CUR ? file->at : whence == SEEK_END ? file->size : 0;
    const uint64_t to = base + offset;
    file->at = static_cast<size_t>(std::min<uint64_t>(to, file->size));
    return to;
}

int CloseNothing(thandle_t)
{
    return 0;
}

toff_t SizeOf(thandle_t handle)
{
    return static_cast<TiffFile::Bytes*>(handle)->size;
}

// The bytes are in memory already: libtiff reads strips where they lie.
int Map(thandle_t handle, void** base, toff_t* size)
{
    auto* file = static_cast<TiffFile::Bytes*>(handle);
    *base = const_cast<uint8_t*>(file->data);
    *size = file->size;
    return 1;
}

void Unmap(thandle_t, void*, toff_t) {}

// libtiff's first error of this file, kept for the problem's line.
int KeepError(TIFF*, void* userData, const char*, const char* format, va_list args)
{
    auto* text = static_cast<std::string*>(userData);
    if (text->empty()) {
        char line[256];
        std::vsnprintf(line, sizeof line, format, args);
        *text = line;
    }
    return 1;
}

int IgnoreWarning(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

// The coded strips or tiles of the page against the pixel data they must
// make, before any of it is decoded.
bool CodedDataCanMake(TIFF* tiff, int32_t width, int32_t height, Problem* problem)
{
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    const Codec* codec = nullptr;
    for (const Codec& c : kCodecs) {
        if (c.compression == compression) {
            codec = &c;
        }
    }
    if (codec == nullptr) {
        return problem->Say(TroubleKind::kUnreadable,
                            "TIFF compression " + std::to_string(compression) +
                                " (this build reads none, LZW, Deflate and PackBits)");
    }
    const bool tiled = TIFFIsTiled(tiff) != 0;
    const uint32_t pieces = tiled ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
    const uint64_t pieceBytes = static_cast<uint64_t>(tiled ? TIFFTileSize64(tiff) : TIFFStripSize64(tiff));
    uint64_t coded = 0;
    for (uint32_t i = 0; i < pieces; ++i) {
        coded += TIFFGetStrileByteCount(tiff, i);
    }
    if (pieces == 0 || pieceBytes == 0 || coded == 0) {
        return problem->Say(TroubleKind::kUnreadable, "TIFF page without pixel data");
    }
    // The last strip of a page may be short: the rows themselves are the need.
    const uint64_t needed = std::min<uint64_t>(
        pieceBytes * pieces, static_cast<uint64_t>(TIFFScanlineSize64(tiff)) * static_cast<uint64_t>(height));
    if (needed > coded * codec->mostPerByte) {
        return problem->Say(TroubleKind::kTooLarge, "TIFF data of " + std::to_string(coded) +
                                                        " bytes cannot make " + SizeText(width, height) +
                                                        " pixels");
    }
    return true;
}

// Associated alpha as the picture type holds it: colour not multiplied.
void UndoPremultiplied(uint8_t* p, size_t pixels)
{
    for (size_t i = 0; i < pixels; ++i, p += 4) {
        const unsigned a = p[3];
        if (a != 0 && a != 255) {
            for (int c = 0; c < 3; ++c) {
                p[c] = static_cast<uint8_t>(std::min(255u, (p[c] * 255u + a / 2) / a));
            }
        }
    }
}

// libtiff multiplies unassociated alpha into the colour as it reads; named
// associated, it is passed through as the file holds it. True when the
// colour then comes multiplied.
bool KeepAlphaAsItIs(TIFF* tiff)
{
    uint16_t extraCount = 0;
    uint16_t* extraKinds = nullptr;
    if (!TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extraKinds) || extraCount == 0) {
        return false;
    }
    if (extraKinds[0] == EXTRASAMPLE_UNASSALPHA) {
        std::unique_ptr<uint16_t[]> kinds(new uint16_t[extraCount]);
        std::memcpy(kinds.get(), extraKinds, extraCount * sizeof(uint16_t));
        kinds[0] = EXTRASAMPLE_ASSOCALPHA;
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, extraCount, kinds.get());
        return false;
    }
    return extraKinds[0] == EXTRASAMPLE_ASSOCALPHA;
}

}  // namespace

TiffFile::TiffFile(const uint8_t* data, size_t size) : m_bytes{data, size, 0} {}

TiffFile::~TiffFile()
{
    if (m_reading) {
        TIFFRGBAImageEnd(&m_reader);
    }
    if (m_tiff != nullptr) {
        TIFFClose(m_tiff);
    }
    if (m_options != nullptr) {
        TIFFOpenOptionsFree(m_options);
    }
}

bool TiffFile::Unreadable(Problem* problem, const char* otherwise)
{
    return problem->Say(TroubleKind::kUnreadable, m_error.empty() ? otherwise : m_error);
}

bool TiffFile::Open(Problem* problem)
{
    m_options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetMaxSingleMemAlloc(m_options, kMostLibraryBlock);
    TIFFOpenOptionsSetErrorHandlerExtR(m_options, KeepError, &m_error);
    TIFFOpenOptionsSetWarningHandlerExtR(m_options, IgnoreWarning, nullptr);
    m_tiff = TIFFClientOpenExt("TIFF", "r", &m_bytes, ReadBytes, WriteNothing, Seek, CloseNothing, SizeOf,
                               Map, Unmap, m_options);
    if (m_tiff == nullptr) {
        return Unreadable(problem, "not a valid TIFF file");
    }
    uint32_t width = 0;
    uint32_t height = 0;
    if (!TIFFGetField(m_tiff, TIFFTAG_IMAGEWIDTH, &width) ||
        !TIFFGetField(m_tiff, TIFFTAG_IMAGELENGTH, &height)) {
        return Unreadable(problem, "TIFF page without a size");
    }
    if (!PictureSizeAllowed(width, height, problem) ||
        !CodedDataCanMake(m_tiff, static_cast<int32_t>(width), static_cast<int32_t>(height), problem)) {
        return false;
    }
    m_width = static_cast<int32_t>(width);
    m_height = static_cast<int32_t>(height);
    m_pages = TIFFLastDirectory(m_tiff) ? 1 : static_cast<int32_t>(TIFFNumberOfDirectories(m_tiff));
    // Where the file does not say how its samples are read, libtiff's
    // guess is not held to band by band: such a page is read whole.
    uint16_t orientation = ORIENTATION_TOPLEFT, photometric = 0;
    uint16_t horizontal = 1, vertical = 1;
    TIFFGetFieldDefaulted(m_tiff, TIFFTAG_ORIENTATION, &orientation);
    const bool photometricSaid = TIFFGetField(m_tiff, TIFFTAG_PHOTOMETRIC, &photometric) != 0;
    if (photometric == PHOTOMETRIC_YCBCR) {
        TIFFGetFieldDefaulted(m_tiff, TIFFTAG_YCBCRSUBSAMPLING, &horizontal, &vertical);
    }
    m_readsInBands = photometricSaid && orientation == ORIENTATION_TOPLEFT && vertical == 1;
    m_premultiplied = KeepAlphaAsItIs(m_tiff);
    char message[1024] = {};
    if (!TIFFRGBAImageOK(m_tiff, message) || !TIFFRGBAImageBegin(&m_reader, m_tiff, 1, message)) {
        m_error = message;
        return Unreadable(problem, "TIFF data cannot be decoded");
    }
    m_reading = true;
    m_reader.req_orientation = ORIENTATION_TOPLEFT;
    return true;
}

bool TiffFile::ReadRgba(int32_t y, int32_t rows, uint8_t* into, Problem* problem)
{
    // Each pixel a 32-bit word, red in its low byte: R, G, B, A in memory
    // on the little-endian processors this is built for. libtiff's reader
    // stops at the first strip or tile that cannot be decoded.
    m_reader.row_offset = y;
    if (!TIFFRGBAImageGet(&m_reader, reinterpret_cast<uint32_t*>(into), static_cast<uint32_t>(m_width),
                          static_cast<uint32_t>(rows))) {
        return Unreadable(problem, "TIFF data cannot be decoded");
    }
    if (m_premultiplied) {
        UndoPremultiplied(into, static_cast<size_t>(m_width) * static_cast<size_t>(rows));
    }
    return true;
}
