// The difference picture drawn a band at a time, as the colour rule in
// bands compares them (ColorBands.h): as PNG, each band deflated as it
// comes, so that the picture is never held whole; or into a whole palette
// picture, for the forms written otherwise.
#pragma once

#include <cstdint>
#include <vector>

#include "vellaro-diff/compare/ColorBands.h"
#include "vellaro-diff/compare/DiffPicture.h"
#include "vellaro-diff/io/PngStreamWriter.h"

class DiffBands : public BandRows {
public:
    // The difference picture of pictures of `sizes` in `look`: as PNG into
    // `png` when it is given, else into Whole(); bands drawn on `threads`
    // threads. The file's bytes are those EncodeIndexedPng makes of the
    // whole picture.
    DiffBands(const PictureSizes& sizes, const DiffLook& look, std::vector<uint8_t>* png, int threads);

    void Take(const Picture& left, const Picture& right, const PixelRun* runs, size_t runCount, int32_t y0,
              int32_t y1) override;
    // Ends the PNG file; false when it could not be made, or rows are missing.
    bool Finish();

    const IndexedPicture& Whole() const { return m_picture; }

private:
    PictureSizes m_sizes;
    DiffLook m_look;
    int m_threads;
    IndexedPicture m_picture;  // the rows, whole or the band's
    std::unique_ptr<PngStreamWriter> m_png;
    bool m_failed = false;
};
