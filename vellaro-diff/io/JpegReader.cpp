#include "vellaro-diff/io/JpegReader.h"

#include <cstdio>
#include <cstring>
#include <string>

#if !defined(__wasi__)
#include <csetjmp>
#endif

// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>
#include <jerror.h>

#include "vellaro-diff/io/DecoderEnd.h"

namespace {

// libjpeg-turbo's advice for files from elsewhere: no encoder writes more
// scans, and each one costs a pass over every coefficient.
constexpr int kMostScans = 500;
// Huffman coding spends at least one bit on each 8 x 8 block of the full
// resolution component (its DC code), so a byte codes at most 8 blocks.
// Arithmetic coding can code a flat block in a small fraction of a bit:
// there the side limit alone holds.
constexpr uint64_t kHuffmanPixelsPerByte = 8 * 64;

// Everything the decoding touches, trivially destructible, so that an
// error's jump back leaves nothing half-destroyed.
struct Decoder {
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    jpeg_progress_mgr progress;
#if !defined(__wasi__)
    std::jmp_buf jump;
#endif
    char text[JMSG_LENGTH_MAX];
};

// Gives back what libjpeg took, however the decoding ended (its record
// zeroed or created: both are safe to destroy).
class DecoderGuard {
public:
    explicit DecoderGuard(Decoder* decoder) : decoder_(decoder) {}
    DecoderGuard(const DecoderGuard&) = delete;
    DecoderGuard& operator=(const DecoderGuard&) = delete;
    ~DecoderGuard() { jpeg_destroy_decompress(&decoder_->info); }

private:
    Decoder* decoder_;
};

Decoder* DecoderOf(j_common_ptr info)
{
    // The error manager is the first thing libjpeg is given; the decoder is
    // found from the decompression record it lives in.
    return reinterpret_cast<Decoder*>(reinterpret_cast<char*>(info) - offsetof(Decoder, info));
}

[[noreturn]] void Leave(Decoder* decoder)
{
#if defined(__wasi__)
    EndDecoding(decoder->text);
#else
    std::longjmp(decoder->jump, 1);
#endif
}

[[noreturn]] void ExitOnError(j_common_ptr info)
{
    Decoder* decoder = DecoderOf(info);
    info->err->format_message(info, decoder->text);
    Leave(decoder);
}

// Warnings are corrupt data the library works around, as every viewer
// does; data that runs out is not: the rest of the picture would be grey.
void Warn(j_common_ptr info, int level)
{
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) {
        Decoder* decoder = DecoderOf(info);
        std::snprintf(decoder->text, sizeof decoder->text, "JPEG data cut short");
        Leave(decoder);
    }
    if (level < 0) {
        ++info->err->num_warnings;
    }
}

void WatchScans(j_common_ptr info)
{
    const auto* d = reinterpret_cast<j_decompress_ptr>(info);
    if (d->is_decompressor && d->input_scan_number > kMostScans) {
        Decoder* decoder = DecoderOf(info);
        std::snprintf(decoder->text, sizeof decoder->text, "JPEG of more than %d scans", kMostScans);
        Leave(decoder);
    }
}

// CMYK in place as RGB: Adobe writes its CMYK inverted (0 is full ink).
void CmykRowToRgba(uint8_t* row, int32_t width, bool inverted)
{
    for (int32_t x = 0; x < width; ++x, row += 4) {
        const int k = inverted ? row[3] : 255 - row[3];
        for (int c = 0; c < 3; ++c) {
            const int ink = inverted ? row[c] : 255 - row[c];
            row[c] = static_cast<uint8_t>((ink * k + 127) / 255);
        }
        row[3] = 255;
    }
}

// The size the file declares, against the limits and its own bytes.
bool SizeAllowed(const jpeg_decompress_struct& info, size_t size, Problem* problem)
{
    if (!PictureSizeAllowed(info.image_width, info.image_height, problem)) {
        return false;
    }
    const uint64_t pixels = static_cast<uint64_t>(info.image_width) * info.image_height;
    if (!info.arith_code && pixels > size * kHuffmanPixelsPerByte) {
        return problem->Say(TroubleKind::kTooLarge,
                            "a JPEG of " + std::to_string(size) + " bytes cannot make " +
                                SizeText(info.image_width, info.image_height) + " pixels");
    }
    return true;
}

// Decodes with the error jump set; false with the library's text in the
// decoder, or with `problem` said where the size is refused.
bool Decode(Decoder* d, const uint8_t* data, size_t size, Picture* picture, Problem* problem)
{
#if !defined(__wasi__)
    if (setjmp(d->jump) != 0) {
        return false;
    }
#endif
    jpeg_create_decompress(&d->info);
    d->info.progress = &d->progress;
    jpeg_mem_src(&d->info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&d->info, TRUE);
    if (!SizeAllowed(d->info, size, problem)) {
        return false;
    }
    const bool cmyk = d->info.jpeg_color_space == JCS_CMYK || d->info.jpeg_color_space == JCS_YCCK;
    d->info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    jpeg_start_decompress(&d->info);
    *picture =
        NewPicture(static_cast<int32_t>(d->info.output_width), static_cast<int32_t>(d->info.output_height));
    while (d->info.output_scanline < d->info.output_height) {
        JSAMPROW row = picture->Row(static_cast<int32_t>(d->info.output_scanline));
        jpeg_read_scanlines(&d->info, &row, 1);
        if (cmyk) {
            CmykRowToRgba(row, picture->width, d->info.saw_Adobe_marker);
        }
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
    Decoder decoder;
    std::memset(&decoder, 0, sizeof decoder);
    decoder.info.err = jpeg_std_error(&decoder.errors);
    decoder.errors.error_exit = ExitOnError;
    decoder.errors.emit_message = Warn;
    decoder.progress.progress_monitor = WatchScans;
    DecoderGuard guard(&decoder);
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
