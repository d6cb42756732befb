#include "tools/vellaro-diff/PngCodec.h"

#include <cstring>

#ifdef VELLARO_HAVE_PNG
#include <png.h>
#endif

namespace {

const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

#ifdef VELLARO_HAVE_PNG

// libpng's warnings (a bad ancillary chunk, say) are no reason to stop and
// have no place on the analyser's one line of trouble.
void OnWarning(png_structp, png_const_charp) {}

// What the writing callbacks share; as in reading, errors come back to
// WriteRows by a long jump.
struct WriteState {
    std::vector<uint8_t> out;
    bool failed;
};

void WriteToMemory(png_structp png, png_bytep data, png_size_t count)
{
    // The block was reserved for the worst case up front: appending never
    // allocates, so nothing can throw through libpng's frames.
    WriteState* state = static_cast<WriteState*>(png_get_io_ptr(png));
    if (count > state->out.capacity() - state->out.size()) {
        png_error(png, "output larger than its bound");
    }
    state->out.insert(state->out.end(), data, data + count);
}

void FlushNothing(png_structp) {}

void OnWriteError(png_structp png, png_const_charp)
{
    static_cast<WriteState*>(png_get_error_ptr(png))->failed = true;
    png_longjmp(png, 1);
}

// Rows of `channels` bytes a pixel (3: blue, green, red; 1: grey), top row
// first. The fastest deflate level and no row filters: on photographs that
// costs a few percent of size and saves a third of the time.
bool WriteRows(const uint8_t* pixels, int32_t width, int32_t height, int channels, PngCompression compression,
               WriteState* state)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, state, OnWriteError, OnWarning);
    if (png == nullptr) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, state, WriteToMemory, FlushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 channels == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (compression == PngCompression::kFast) {
        png_set_compression_level(png, 1);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    } else {
        png_set_compression_level(png, 9);
    }
    png_write_info(png, info);
    if (channels == 3) {
        png_set_bgr(png);
    }
    const size_t stride = static_cast<size_t>(width) * static_cast<size_t>(channels);
    for (int32_t y = 0; y < height; ++y) {
        png_write_row(png, pixels + static_cast<size_t>(y) * stride);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool Encode(const uint8_t* pixels, int32_t width, int32_t height, int channels, PngCompression compression,
            std::vector<uint8_t>* file)
{
    if (width <= 0 || height <= 0) {
        return false;
    }
    WriteState state{{}, false};
    // Stored blocks at worst: the rows with their filter bytes, 5 bytes per
    // 16 KB deflate block, and the chunks around them.
    const uint64_t raw = (static_cast<uint64_t>(width) * channels + 1) * static_cast<uint64_t>(height);
    state.out.reserve(static_cast<size_t>(raw + raw / 1024 + 64 * 1024));
    if (!WriteRows(pixels, width, height, channels, compression, &state) || state.failed) {
        return false;
    }
    file->swap(state.out);
    return true;
}

// What the reading callbacks share. libpng reports errors by a long jump
// back into ReadRows; nothing with a destructor lives between the two.
struct ReadState {
    const uint8_t* data;
    size_t size;
    size_t offset;
    PngRowSink* sink;
    std::string problem;
    PixelBytes interlaced;             // the whole picture, for interlaced files only
    std::vector<png_bytep> rowStarts;  // and where its rows begin
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count)
{
    ReadState* state = static_cast<ReadState*>(png_get_io_ptr(png));
    if (count > state->size - state->offset) {
        png_error(png, "file ends early");
    }
    std::memcpy(out, state->data + state->offset, count);
    state->offset += count;
}

void OnError(png_structp png, png_const_charp message)
{
    ReadState* state = static_cast<ReadState*>(png_get_error_ptr(png));
    state->problem = std::string("unreadable PNG (") + message + ")";
    png_longjmp(png, 1);
}

// Asks libpng for 8-bit blue-green-red rows whatever the file holds.
void AskForBgr(png_structp png, png_infop info)
{
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS) != 0 ||
        (png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA)) {
        png_color_16 black{};
        png_set_background(png, &black, PNG_BACKGROUND_GAMMA_SCREEN, 0, 1.0);
    }
    png_set_bgr(png);
}

// The rows of an interlaced file come in seven passes: they are gathered in
// one picture first and handed on when complete.
void ReadInterlaced(png_structp png, ReadState* state, int32_t width, int32_t height)
{
    const size_t stride = static_cast<size_t>(width) * 3;
    state->interlaced.resize(stride * height);
    state->rowStarts.resize(static_cast<size_t>(height));
    for (int32_t y = 0; y < height; ++y) {
        state->rowStarts[y] = state->interlaced.data() + y * stride;
    }
    png_read_image(png, state->rowStarts.data());
    for (int32_t y = 0; y < height; ++y) {
        std::memcpy(state->sink->RowBuffer(y), state->rowStarts[y], stride);
        state->sink->RowDone(y);
    }
}

bool ReadRows(ReadState* state)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, state, OnError, OnWarning);
    if (png == nullptr) {
        state->problem = "out of memory";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        if (state->problem.empty()) {
            state->problem = "out of memory";
        }
        return false;
    }
    png_set_read_fn(png, state, ReadFromMemory);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (!PictureSizeAllowed(width, height)) {
        state->problem = "picture too large (" + std::to_string(width) + " x " + std::to_string(height) +
                         ", at most " + std::to_string(kMaxPictureSide) + " on a side)";
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    AskForBgr(png, info);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (!state->sink->Start(static_cast<int32_t>(width), static_cast<int32_t>(height), &state->problem)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    if (passes > 1) {
        ReadInterlaced(png, state, static_cast<int32_t>(width), static_cast<int32_t>(height));
    } else {
        for (int32_t y = 0; y < static_cast<int32_t>(height); ++y) {
            png_read_row(png, state->sink->RowBuffer(y), nullptr);
            state->sink->RowDone(y);
        }
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}
#endif

}  // namespace

bool LooksLikePng(const std::vector<uint8_t>& file)
{
    return file.size() >= sizeof(kSignature) && std::memcmp(file.data(), kSignature, sizeof(kSignature)) == 0;
}

#ifdef VELLARO_HAVE_PNG

bool PngAvailable()
{
    return true;
}

bool DecodePngRows(const std::vector<uint8_t>& file, PngRowSink* sink, std::string* problem)
{
    ReadState state{file.data(), file.size(), 0, sink, {}, {}, {}};
    const bool ok = ReadRows(&state);
    if (!ok) {
        *problem = state.problem;
    }
    return ok;
}

namespace {

// Rows straight into a whole picture.
class PictureSink : public PngRowSink {
public:
    bool Start(int32_t width, int32_t height, std::string*) override
    {
        picture.width = width;
        picture.height = height;
        picture.bgr.resize(static_cast<size_t>(width) * height * 3);
        return true;
    }
    uint8_t* RowBuffer(int32_t y) override { return picture.Pixel(0, y); }
    void RowDone(int32_t) override {}

    Picture picture;
};

}  // namespace

bool DecodePng(const std::vector<uint8_t>& file, Picture* picture, std::string* problem)
{
    PictureSink sink;
    if (!DecodePngRows(file, &sink, problem)) {
        return false;
    }
    *picture = std::move(sink.picture);
    return true;
}

bool EncodePng(const Picture& picture, std::vector<uint8_t>* file, PngCompression compression)
{
    return Encode(picture.bgr.data(), picture.width, picture.height, 3, compression, file);
}

bool EncodeGreyPng(const uint8_t* plane, int32_t width, int32_t height, std::vector<uint8_t>* file)
{
    return Encode(plane, width, height, 1, PngCompression::kFast, file);
}

#else

bool PngAvailable()
{
    return false;
}

bool DecodePngRows(const std::vector<uint8_t>&, PngRowSink*, std::string* problem)
{
    *problem = "this build reads BMP only";
    return false;
}

bool DecodePng(const std::vector<uint8_t>&, Picture*, std::string* problem)
{
    *problem = "this build reads BMP only";
    return false;
}

bool EncodePng(const Picture&, std::vector<uint8_t>*, PngCompression)
{
    return false;
}

bool EncodeGreyPng(const uint8_t*, int32_t, int32_t, std::vector<uint8_t>*)
{
    return false;
}

#endif
