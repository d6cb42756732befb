/*
 * Decodes a still WebP into a picture. The header is read first for its size and whether it is
 * animated, the size is checked against the limits, and libwebp then writes RGBA straight into the
 * new picture's memory. libwebp's status codes become the problem's text.
 */
#include "vellaro-diff/io/WebpReader.h"

#include <cstring>

#include <webp/decode.h>

namespace {

// Codes without a case of their own, such as a bitstream error, read as an invalid file.
const char* StatusText(VP8StatusCode status)
{
    switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY:
        return "out of memory decoding WebP";
    case VP8_STATUS_NOT_ENOUGH_DATA:
        return "WebP data cut short";
    case VP8_STATUS_UNSUPPORTED_FEATURE:
        return "WebP of a kind libwebp does not decode";
    default:
        return "not a valid WebP file";
    }
}

}  // namespace

bool LooksLikeWebp(const uint8_t* data, size_t size)
{
    // Bytes 4 to 7 hold the RIFF chunk size and are not checked.
    return size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WEBP", 4) == 0;
}

bool DecodeWebp(const uint8_t* data, size_t size, Picture* picture, Problem* problem)
{
    WebPDecoderConfig config;
    // Fails when the linked libwebp's decoder ABI differs from the headers'.
    if (!WebPInitDecoderConfig(&config)) {
        return problem->Say(TroubleKind::kUnreadable, "libwebp is not the version built against");
    }
    const VP8StatusCode status = WebPGetFeatures(data, size, &config.input);
    if (status != VP8_STATUS_OK) {
        return problem->Say(TroubleKind::kUnreadable, StatusText(status));
    }
    if (config.input.has_animation) {
        return problem->Say(TroubleKind::kUnreadable, "animated WebP (compare one of its frames)");
    }
    const int width = config.input.width;
    const int height = config.input.height;
    if (!PictureSizeAllowed(width, height, problem)) {
        return false;
    }
    // Decoded straight into the picture's memory.
    Picture decoded = NewPicture(width, height);
    config.output.colorspace = MODE_RGBA;
    // With external memory set, WebPDecode writes into the given buffer at that stride and size
    // instead of allocating its own, so WebPFreeDecBuffer frees nothing of the picture's.
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = decoded.storage.data();
    config.output.u.RGBA.stride = static_cast<int>(decoded.stride);
    config.output.u.RGBA.size = decoded.storage.size();
    const VP8StatusCode decodedStatus = WebPDecode(data, size, &config);
    WebPFreeDecBuffer(&config.output);
    if (decodedStatus != VP8_STATUS_OK) {
        return problem->Say(TroubleKind::kUnreadable, StatusText(decodedStatus));
    }
    *picture = std::move(decoded);
    return true;
}
