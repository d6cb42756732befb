// JPEG, WebP and TIFF files made by the libraries' own encoders, for the
// tests that need such files: a JPEG of any quality, a lossless WebP, and a
// TIFF of any codec, sample layout, alpha kind and number of pages.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <tiffio.h>
#include <webp/encode.h>

#include "vellaro-diff/io/Picture.h"

namespace otherkinds {

using Bytes = std::vector<uint8_t>;

inline Bytes Jpeg(const Picture& p, int quality, bool progressive, bool grey = false)
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(p.width);
    info.image_height = static_cast<JDIMENSION>(p.height);
    info.input_components = 4;
    info.in_color_space = JCS_EXT_RGBA;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    if (grey) {
        jpeg_set_colorspace(&info, JCS_GRAYSCALE);
    }
    // Colour at full resolution: what is left is the DCT's rounding.
    for (int c = 0; c < info.num_components; ++c) {
        info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    }
    if (progressive) {
        jpeg_simple_progression(&info);
    }
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(p.Row(static_cast<int32_t>(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes file(out, out + size);
    free(out);
    return file;
}

inline Bytes WebpLossless(const Picture& p)
{
    uint8_t* out = nullptr;
    const size_t size = WebPEncodeLosslessRGBA(p.Row(0), p.width, p.height, static_cast<int>(p.stride), &out);
    Bytes file(out, out + size);
    WebPFree(out);
    return file;
}

// A TIFF through libtiff's writer, in a file (its writer seeks back and
// forth): `pages` copies of the picture, as RGB or RGBA with the alpha of
// the kind given, or as grey of 8 or 16 bits from the red channel.
struct TiffKind {
    uint16_t compression = COMPRESSION_LZW;
    int samples = 4;  // 1 grey, 3 RGB, 4 RGBA
    int bits = 8;
    uint16_t alpha = EXTRASAMPLE_UNASSALPHA;
    int photometric = -1;  // -1: what the samples say
    int pages = 1;
};

inline Bytes Tiff(const Picture& p, const TiffKind& k, const std::string& path)
{
    TIFF* t = TIFFOpen(path.c_str(), "w");
    for (int page = 0; page < k.pages; ++page) {
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(p.width));
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(p.height));
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(k.samples));
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(k.bits));
        TIFFSetField(t, TIFFTAG_COMPRESSION, k.compression);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 3u);
        const uint16_t photometric = k.photometric >= 0 ? static_cast<uint16_t>(k.photometric)
                                     : k.samples == 1   ? PHOTOMETRIC_MINISBLACK
                                                        : PHOTOMETRIC_RGB;
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, photometric);
        if (k.samples == 4) {
            uint16_t kind = k.alpha;
            TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &kind);
        }
        if (k.pages > 1) {
            TIFFSetField(t, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        }
        std::vector<uint8_t> row(static_cast<size_t>(p.width) * k.samples * k.bits / 8);
        for (int32_t y = 0; y < p.height; ++y) {
            for (int32_t x = 0; x < p.width; ++x) {
                for (int s = 0; s < k.samples; ++s) {
                    const uint8_t v = k.samples == 1 ? p.Pixel(x, y)[0] : p.Pixel(x, y)[s];
                    if (k.bits == 16) {
                        const uint16_t wide = static_cast<uint16_t>(v * 257 + (x & 1) * 100);
                        std::memcpy(&row[(static_cast<size_t>(x) * k.samples + s) * 2], &wide, 2);
                    } else {
                        row[static_cast<size_t>(x) * k.samples + s] = v;
                    }
                }
            }
            TIFFWriteScanline(t, row.data(), static_cast<uint32_t>(y), 0);
        }
        TIFFWriteDirectory(t);
    }
    TIFFClose(t);
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace otherkinds
