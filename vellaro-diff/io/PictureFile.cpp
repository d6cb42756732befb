/*
 * Routes picture files between disk and the format codecs. A file's first bytes pick a reader from
 * kReaders, and PNG alone goes through its own file decoder. Output is PNG, BMP, or a binary PGM
 * for a grey plane. Files are read with C stdio, and only when fstat calls them regular.
 */
#include "vellaro-diff/io/PictureFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>

#include "vellaro-diff/io/BmpReader.h"
#include "vellaro-diff/io/BmpWriter.h"
#include "vellaro-diff/io/JpegReader.h"
#include "vellaro-diff/io/PngReader.h"
#include "vellaro-diff/io/PngWriter.h"
#include "vellaro-diff/io/TiffReader.h"
#include "vellaro-diff/io/WebpReader.h"

PictureFormat FormatOfName(const std::string& path, bool grey)
{
    // Only the last four characters count, lower-cased: "a.PNG" is PNG, while "a.png.bmp" or a
    // name under four characters is BMP, or PGM when grey.
    std::string tail = path.size() >= 4 ? path.substr(path.size() - 4) : "";
    for (char& c : tail) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return tail == ".png" ? PictureFormat::kPng : grey ? PictureFormat::kPgm : PictureFormat::kBmp;
}

namespace {

// Each kind of file, known by its first bytes.
struct Reader {
    bool (*looksLike)(const uint8_t* data, size_t size);
    bool (*decode)(const uint8_t* data, size_t size, Picture* picture, Problem* problem);
};

// The assistant's Windows test trees build without the image libraries:
// they compare its own BMP files.
constexpr Reader kReaders[] = {
    {LooksLikePng, DecodePng},   {LooksLikeBmp, DecodeBmp},
#if defined(VELLARO_IMAGE_LIBRARIES)
    {LooksLikeJpeg, DecodeJpeg}, {LooksLikeWebp, DecodeWebp}, {LooksLikeTiff, DecodeTiff},
#endif
};

const Reader* ReaderOf(const uint8_t* data, size_t size)
{
    // The first matching test wins, so the order of kReaders settles any bytes two tests would
    // both accept.
    for (const Reader& reader : kReaders) {
        if (reader.looksLike(data, size)) {
            return &reader;
        }
    }
    return nullptr;
}

#if defined(VELLARO_IMAGE_LIBRARIES)
const char kNoKnownKind[] = "not a PNG, JPEG, WebP, TIFF or BMP file";
#else
const char kNoKnownKind[] = "neither a PNG nor a BMP file";
#endif

}  // namespace

bool DecodePicture(const uint8_t* data, size_t size, Picture* picture, Problem* problem)
{
    const Reader* reader = ReaderOf(data, size);
    if (reader == nullptr) {
        *problem = kNoKnownKind;
        return false;
    }
    return reader->decode(data, size, picture, problem);
}

bool BrowsersShow(const uint8_t* data, size_t size)
{
#if defined(VELLARO_IMAGE_LIBRARIES)
    // TIFF is the one kind read here that browsers do not display.
    return !LooksLikeTiff(data, size);
#else
    (void)data;
    (void)size;
    return true;
#endif
}

bool DecodePictureFile(PixelBytes* file, Picture* picture, Problem* problem, InflateTurn* turn)
{
    const Reader* reader = ReaderOf(file->data(), file->size());
    bool ok = false;
    if (reader == nullptr) {
        *problem = kNoKnownKind;
    } else if (reader->decode == DecodePng) {
        // PNG returns at once: the buffer itself goes to DecodePngFile with the inflate turn, and
        // is not freed here.
        return DecodePngFile(file, picture, problem, turn);
    } else {
        ok = reader->decode(file->data(), file->size(), picture, problem);
    }
    // Swapping with an empty buffer releases the file's memory, not just its size; this happens
    // after a failed decode too.
    PixelBytes().swap(*file);
    return ok;
}

bool LoadPicture(const std::string& path, Picture* picture, Problem* problem, InflateTurn* turn)
{
    PixelBytes file;
    return ReadFileBytes(path, &file, problem) && DecodePictureFile(&file, picture, problem, turn);
}

bool EncodePicture(const Picture& picture, PictureFormat format, std::vector<uint8_t>* file)
{
    if (format == PictureFormat::kPng) {
        return EncodePng(picture, file);
    }
    *file = EncodeBmp(picture);
    return true;
}

bool EncodeGrayPicture(const uint8_t* plane, int32_t width, int32_t height, PictureFormat format,
                       std::vector<uint8_t>* file)
{
    if (format == PictureFormat::kPng) {
        return EncodeGrayPng(plane, width, height, file);
    }
    // Example: 3 x 2 writes "P5\n3 2\n255\n" and then 6 grey bytes, row after row with no padding.
    const std::string header = "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    file->assign(header.begin(), header.end());
    file->insert(file->end(), plane, plane + static_cast<size_t>(width) * static_cast<size_t>(height));
    return true;
}

namespace {

// C's files, not C++ streams: libc++'s file stream reads a large block a
// buffer (4 KB) at a time, a system call each (2,200 for a 4K pair).
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using OpenFile = std::unique_ptr<std::FILE, FileCloser>;

// The open file's size; -1 when it is not a plain file (a folder opens for
// reading on Linux, and seeking to its end gives no size), or cannot be told.
int64_t PlainFileSize(std::FILE* file, bool* folder)
{
#ifdef _WIN32
    struct _stat64 info;
    const bool known = _fstat64(_fileno(file), &info) == 0;
#else
    struct stat info;
    const bool known = fstat(fileno(file), &info) == 0;
#endif
    *folder = known && (info.st_mode & S_IFMT) == S_IFDIR;
    // Only a regular file gets a size. A folder sets *folder and returns -1; a device, a pipe or a
    // failed fstat gives -1 with *folder false.
    return known && (info.st_mode & S_IFMT) == S_IFREG ? static_cast<int64_t>(info.st_size) : -1;
}

}  // namespace

uint64_t FileSize(const std::string& path)
{
    const OpenFile file(std::fopen(path.c_str(), "rb"));
    bool folder = false;
    const int64_t size = file ? PlainFileSize(file.get(), &folder) : -1;
    // A file that will not open, is not a plain file, or is empty all report 0.
    return size > 0 ? static_cast<uint64_t>(size) : 0;
}

std::FILE* OpenPlainFile(const std::string& path, uint64_t* size, Problem* problem)
{
    // Cleared first so that a failing fopen that sets no errno leaves 0 rather than an earlier
    // error.
    errno = 0;
    OpenFile file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        const int error = errno;
        problem->Say(
            error == ENOENT || error == ENOTDIR ? TroubleKind::kFileNotExists : TroubleKind::kUnreadable,
            std::strerror(error));
        return nullptr;
    }
    bool folder = false;
    const int64_t known = PlainFileSize(file.get(), &folder);
    if (folder) {
        problem->Say(TroubleKind::kUnreadable, std::strerror(EISDIR));
        return nullptr;
    }
    // A size beyond size_t, as for a file over 4 GiB in a 32-bit build, could not be held as one
    // buffer, so it is refused like an unknown size.
    if (known < 0 || static_cast<uint64_t>(known) > SIZE_MAX) {
        *problem = "read error";
        return nullptr;
    }
    *size = static_cast<uint64_t>(known);
    return file.release();
}

bool ReadFileBytes(const std::string& path, PixelBytes* data, Problem* problem)
{
    uint64_t size = 0;
    const OpenFile file(OpenPlainFile(path, &size, problem));
    if (!file) {
        return false;
    }
    // The size is the one fstat gave at opening; a file that shrank since then fails the read.
    data->resize(static_cast<size_t>(size));
    // (An empty vector may hold no memory at all: C's stdio is not given it.)
    if (!data->empty() && std::fread(data->data(), 1, data->size(), file.get()) != data->size()) {
        *problem = "read error";
        return false;
    }
    return true;
}

bool ReadFileStart(const std::string& path, size_t most, std::vector<uint8_t>* data, uint64_t* size)
{
    Problem problem;
    const OpenFile file(OpenPlainFile(path, size, &problem));
    if (!file) {
        return false;
    }
    // Example: asking at most 16 bytes of a 10-byte file reads 10, and *size is 10. The open
    // problem is dropped, so failure here is just false.
    data->resize(static_cast<size_t>(std::min<uint64_t>(most, *size)));
    return data->empty() || std::fread(data->data(), 1, data->size(), file.get()) == data->size();
}

bool WriteFileBytes(const std::string& path, const void* data, size_t size)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    // fclose is checked too, since buffered bytes may fail to reach disk only on closing; the file
    // is closed even after a failed write.
    return std::fclose(file) == 0 && written;
}
