#include "vellaro-diff/io/TiffReader.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <tiffio.h>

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

// The file's bytes, as libtiff's client procedures see them.
struct MemoryFile {
    const uint8_t* data;
    size_t size;
    size_t at;
};

tmsize_t ReadBytes(thandle_t handle, void* buffer, tmsize_t count)
{
    auto* file = static_cast<MemoryFile*>(handle);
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
    auto* file = static_cast<MemoryFile*>(handle);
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
    return static_cast<MemoryFile*>(handle)->size;
}

// The bytes are in memory already: libtiff reads strips where they lie.
int Map(thandle_t handle, void** base, toff_t* size)
{
    auto* file = static_cast<MemoryFile*>(handle);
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

struct CloseTiff {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
struct FreeOptions {
    void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};
using TiffHandle = std::unique_ptr<TIFF, CloseTiff>;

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
void UndoPremultiplied(Picture* picture)
{
    for (int32_t y = 0; y < picture->height; ++y) {
        uint8_t* p = picture->Row(y);
        for (int32_t x = 0; x < picture->width; ++x, p += 4) {
            const unsigned a = p[3];
            if (a != 0 && a != 255) {
                for (int c = 0; c < 3; ++c) {
                    p[c] = static_cast<uint8_t>(std::min(255u, (p[c] * 255u + a / 2) / a));
                }
            }
        }
    }
}

// The page's pixels, top row first, through libtiff's RGBA reader, which
// knows every photometric kind and bit depth.
bool ReadPage(TIFF* tiff, int32_t width, int32_t height, Picture* picture, std::string* error)
{
    // libtiff multiplies unassociated alpha into the colour as it reads;
    // named associated, it is passed through as the file holds it.
    uint16_t extraCount = 0;
    uint16_t* extraKinds = nullptr;
    bool premultiplied = false;
    if (TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extraKinds) && extraCount > 0) {
        premultiplied = extraKinds[0] == EXTRASAMPLE_ASSOCALPHA;
        if (extraKinds[0] == EXTRASAMPLE_UNASSALPHA) {
            std::unique_ptr<uint16_t[]> kinds(new uint16_t[extraCount]);
            std::memcpy(kinds.get(), extraKinds, extraCount * sizeof(uint16_t));
            kinds[0] = EXTRASAMPLE_ASSOCALPHA;
            TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, extraCount, kinds.get());
        }
    }
    char message[1024] = {};
    TIFFRGBAImage reader;
    // Stopping at the first strip or tile that cannot be decoded: the
    // reader would otherwise leave its pixels as they were and succeed.
    if (!TIFFRGBAImageOK(tiff, message) || !TIFFRGBAImageBegin(&reader, tiff, 1, message)) {
        *error = message;
        return false;
    }
    reader.req_orientation = ORIENTATION_TOPLEFT;
    Picture decoded = NewPicture(width, height);
    // Each pixel a 32-bit word, red in its low byte: R, G, B, A in memory
    // on the little-endian processors this is built for.
    const int ok = TIFFRGBAImageGet(&reader, reinterpret_cast<uint32_t*>(decoded.storage.data()),
                                    static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    TIFFRGBAImageEnd(&reader);
    if (!ok) {
        return false;
    }
    if (premultiplied) {
        UndoPremultiplied(&decoded);
    }
    *picture = std::move(decoded);
    return true;
}

}  // namespace

bool LooksLikeTiff(const uint8_t* data, size_t size)
{
    if (size < 4) {
        return false;
    }
    return (data[0] == 'I' && data[1] == 'I' && (data[2] == 42 || data[2] == 43) && data[3] == 0) ||
           (data[0] == 'M' && data[1] == 'M' && data[2] == 0 && (data[3] == 42 || data[3] == 43));
}

bool DecodeTiff(const uint8_t* data, size_t size, Picture* picture, Problem* problem)
{
    std::string error;
    std::unique_ptr<TIFFOpenOptions, FreeOptions> options(TIFFOpenOptionsAlloc());
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), kMostLibraryBlock);
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), KeepError, &error);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), IgnoreWarning, nullptr);
    MemoryFile file{data, size, 0};
    TiffHandle tiff(TIFFClientOpenExt("TIFF", "r", &file, ReadBytes, WriteNothing, Seek, CloseNothing, SizeOf,
                                      Map, Unmap, options.get()));
    const auto unreadable = [&](const char* otherwise) {
        return problem->Say(TroubleKind::kUnreadable, error.empty() ? otherwise : error);
    };
    if (!tiff) {
        return unreadable("not a valid TIFF file");
    }
    uint32_t width = 0;
    uint32_t height = 0;
    if (!TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width) ||
        !TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height)) {
        return unreadable("TIFF page without a size");
    }
    if (!PictureSizeAllowed(width, height, problem) ||
        !CodedDataCanMake(tiff.get(), static_cast<int32_t>(width), static_cast<int32_t>(height), problem)) {
        return false;
    }
    const int32_t pages =
        TIFFLastDirectory(tiff.get()) ? 1 : static_cast<int32_t>(TIFFNumberOfDirectories(tiff.get()));
    Picture decoded;
    if (!ReadPage(tiff.get(), static_cast<int32_t>(width), static_cast<int32_t>(height), &decoded, &error)) {
        return unreadable("TIFF data cannot be decoded");
    }
    decoded.pages = pages;
    *picture = std::move(decoded);
    return true;
}
