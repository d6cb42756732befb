/*
 * Decodes a TIFF's first page: TiffFile opens and checks it, all its rows are read as RGBA into a
 * new picture, and the caller's picture is replaced only once both succeed.
 */
#include "vellaro-diff/io/TiffReader.h"

#include <utility>

#include "vellaro-diff/io/TiffFile.h"

bool LooksLikeTiff(const uint8_t* data, size_t size)
{
    if (size < 4) {
        return false;
    }
    // Bytes 2 and 3 hold 42 (TIFF) or 43 (BigTIFF), in the byte order that II or MM names.
    return (data[0] == 'I' && data[1] == 'I' && (data[2] == 42 || data[2] == 43) && data[3] == 0) ||
           (data[0] == 'M' && data[1] == 'M' && data[2] == 0 && (data[3] == 42 || data[3] == 43));
}

bool DecodeTiff(const uint8_t* data, size_t size, Picture* picture, Problem* problem)
{
    TiffFile file(data, size);
    if (!file.Open(problem)) {
        return false;
    }
    Picture decoded = NewPicture(file.Width(), file.Height());
    if (!file.ReadRgba(0, file.Height(), decoded.storage.data(), problem)) {
        return false;
    }
    decoded.pages = file.Pages();
    *picture = std::move(decoded);
    return true;
}
