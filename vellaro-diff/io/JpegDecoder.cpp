#include "vellaro-diff/io/JpegDecoder.h"

#include <cstring>
#include <string>

#include <jerror.h>

#include "vellaro-diff/io/DecoderEnd.h"
#include "vellaro-diff/io/Picture.h"

namespace {

// libjpeg-turbo's advice for files from elsewhere: no encoder writes more
// scans, and each one costs a pass over every coefficient.
constexpr int kMostScans = 500;
// Huffman coding spends at least one bit on each 8 x 8 block of the full
// resolution component (its DC code), so a byte codes at most 8 blocks.
// Arithmetic coding can code a flat block in a small fraction of a bit:
// there the side limit alone holds.
constexpr uint64_t kHuffmanPixelsPerByte = 8 * 64;

JpegDecoder* DecoderOf(j_common_ptr info)
{
    // The error manager is the first thing libjpeg is given; the decoder is
    // found from the decompression record it lives in.
    return reinterpret_cast<JpegDecoder*>(reinterpret_cast<char*>(info) - offsetof(JpegDecoder, info));
}

[[noreturn]] void Leave(JpegDecoder* decoder)
{
#if defined(__wasi__)
    EndDecoding(decoder->text);
#else
    std::longjmp(decoder->jump, 1);
#endif
}

[[noreturn]] void ExitOnError(j_common_ptr info)
{
    JpegDecoder* decoder = DecoderOf(info);
    info->err->format_message(info, decoder->text);
    Leave(decoder);
}

// Warnings are corrupt data the library works around, as every viewer
// does; data that runs out is not: the rest of the picture would be grey.
void Warn(j_common_ptr info, int level)
{
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) {
        JpegDecoder* decoder = DecoderOf(info);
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
        JpegDecoder* decoder = DecoderOf(info);
        std::snprintf(decoder->text, sizeof decoder->text, "JPEG of more than %d scans", kMostScans);
        Leave(decoder);
    }
}

bool IsCmyk(const jpeg_decompress_struct& info)
{
    return info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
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

}  // namespace

void JpegPrepare(JpegDecoder* decoder)
{
    std::memset(decoder, 0, sizeof *decoder);
    decoder->info.err = jpeg_std_error(&decoder->errors);
    decoder->errors.error_exit = ExitOnError;
    decoder->errors.emit_message = Warn;
    decoder->progress.progress_monitor = WatchScans;
}

void JpegReadHeader(JpegDecoder* decoder, const uint8_t* data, size_t size)
{
    jpeg_create_decompress(&decoder->info);
    decoder->info.progress = &decoder->progress;
    jpeg_mem_src(&decoder->info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&decoder->info, TRUE);
}

bool JpegSizeAllowed(const jpeg_decompress_struct& info, size_t size, Problem* problem)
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

void JpegChooseOutput(JpegDecoder* decoder)
{
    decoder->info.out_color_space = IsCmyk(decoder->info) ? JCS_CMYK : JCS_EXT_RGBA;
}

void JpegRowToRgba(const JpegDecoder& decoder, uint8_t* row)
{
    if (IsCmyk(decoder.info)) {
        CmykRowToRgba(row, static_cast<int32_t>(decoder.info.output_width), decoder.info.saw_Adobe_marker);
    }
}
