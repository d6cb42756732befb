#include "vellaro-diff/io/PictureFile.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "vellaro-diff/io/BmpReader.h"
#include "vellaro-diff/io/BmpWriter.h"
#include "vellaro-diff/io/JpegReader.h"
#include "vellaro-diff/io/PngReader.h"
#include "vellaro-diff/io/PngWriter.h"
#include "vellaro-diff/io/TiffReader.h"
#include "vellaro-diff/io/WebpReader.h"

PictureFormat FormatOfName(const std::string& path, bool grey)
{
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
        return DecodePngFile(file, picture, problem, turn);
    } else {
        ok = reader->decode(file->data(), file->size(), picture, problem);
    }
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
    const std::string header = "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    file->assign(header.begin(), header.end());
    file->insert(file->end(), plane, plane + static_cast<size_t>(width) * static_cast<size_t>(height));
    return true;
}

uint64_t FileSize(const std::string& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
    return size > 0 ? static_cast<uint64_t>(size) : 0;
}

bool ReadFileBytes(const std::string& path, PixelBytes* data, Problem* problem)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        const int error = errno;
        return problem->Say(
            error == ENOENT || error == ENOTDIR ? TroubleKind::kFileNotExists : TroubleKind::kUnreadable,
            std::strerror(error));
    }
    const std::streamoff size = in.tellg();
    in.seekg(0);
    if (size < 0 || !in) {
        *problem = "read error";
        return false;
    }
    data->resize(static_cast<size_t>(size));
    in.read(reinterpret_cast<char*>(data->data()), size);
    if (!in) {
        *problem = "read error";
        return false;
    }
    return true;
}

bool WriteFileBytes(const std::string& path, const void* data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
    return static_cast<bool>(out);
}
