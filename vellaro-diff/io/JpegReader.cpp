#include "vellaro-diff/io/JpegReader.h"

#include <utility>

#include "vellaro-diff/io/JpegDecoder.h"

namespace {

// Decodes with the error jump set; false with the library's text in the
// decoder, or with `problem` said where the size is refused.
bool Decode(JpegDecoder* d, const uint8_t* data, size_t size, Picture* picture, Problem* problem)
{
#if !defined(__wasi__)
    if (setjmp(d->jump) != 0) {
        return false;
    }
#endif
    JpegReadHeader(d, data, size);
    if (!JpegSizeAllowed(d->info, size, problem)) {
        return false;
    }
    JpegChooseOutput(d);
    jpeg_start_decompress(&d->info);
    *picture =
        NewPicture(static_cast<int32_t>(d->info.output_width), static_cast<int32_t>(d->info.output_height));
    while (d->info.output_scanline < d->info.output_height) {
        JSAMPROW row = picture->Row(static_cast<int32_t>(d->info.output_scanline));
        jpeg_read_scanlines(&d->info, &row, 1);
        JpegRowToRgba(*d, row);
    }
    jpeg_finish_decompress(&d->info);
    return true;
}

}  // namespace

bool LooksLikeJpeg(const uint8_t* data, size_t size)
{
    return size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

bool DecodeJpeg(const uint8_t* data, size_t size, Picture* picture, Problem* problem)
{
    JpegDecoder decoder;
    JpegPrepare(&decoder);
    JpegDecoderGuard guard(&decoder);
    // The picture is filled aside and handed over whole.
    Picture decoded;
    Problem refusal;
    if (!Decode(&decoder, data, size, &decoded, &refusal)) {
        if (!refusal.empty()) {
            *problem = refusal;
        } else {
            problem->Say(TroubleKind::kUnreadable, decoder.text);
        }
        return false;
    }
    *picture = std::move(decoded);
    return true;
}
