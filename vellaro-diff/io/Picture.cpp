/*
 * Allocates packed RGBA pictures and copies a caller's pixels into one. Missing data, sides
 * outside 1 to kMaxPictureSide, totals the build cannot address and strides shorter than a row are
 * all refused before any memory is taken.
 */
#include "vellaro-diff/io/Picture.h"

#include <cstring>

Picture NewPicture(int32_t width, int32_t height)
{
    Picture p;
    p.width = width;
    p.height = height;
    p.stride = 4 * static_cast<size_t>(width);
    // Example: 3 x 2 gives a stride of 12 and 24 bytes of storage, with offset and top left at 0.
    p.storage.resize(p.stride * static_cast<size_t>(height));
    return p;
}

bool CopyRgbaPicture(const uint8_t* data, int64_t width, int64_t height, size_t stride, Picture* picture,
                     Problem* problem)
{
    if (data == nullptr || width < 1 || height < 1) {
        return problem->Say(TroubleKind::kBadArgument, "no pixels given (" + SizeText(width, height) + ")");
    }
    if (!PictureSizeAllowed(width, height, problem)) {
        return false;
    }
    const size_t rowBytes = 4 * static_cast<size_t>(width);
    // Example: 65536 x 16384 passes the side limit, but needs 2^32 bytes, one more than a 32-bit
    // size_t holds.
    if (4 * static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > SIZE_MAX) {
        return problem->Say(TroubleKind::kTooLarge,
                            "picture too large (" + SizeText(width, height) + ") for this build's memory");
    }
    // A stride of 0 means packed rows; a wider stride skips the padding between source rows.
    if (stride == 0) {
        stride = rowBytes;
    } else if (stride < rowBytes) {
        return problem->Say(TroubleKind::kBadArgument, "rows are closer together than a row's pixels");
    }
    *picture = NewPicture(static_cast<int32_t>(width), static_cast<int32_t>(height));
    for (int32_t y = 0; y < picture->height; ++y) {
        std::memcpy(picture->Row(y), data + static_cast<size_t>(y) * stride, rowBytes);
    }
    return true;
}
