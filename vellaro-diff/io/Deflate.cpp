#include "vellaro-diff/io/Deflate.h"

#include <new>

#if defined(VELLARO_DEFLATE_LIBDEFLATE)
#include <libdeflate.h>
#elif defined(VELLARO_DEFLATE_ZLIB)
#include <zlib.h>
#endif

#if defined(VELLARO_DEFLATE_LIBDEFLATE)

bool DeflateAvailable()
{
    return true;
}

uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc)
{
    return libdeflate_crc32(crc, data, size);
}

InflateResult InflateZlib(const uint8_t* in, size_t inSize, uint8_t* out, size_t size)
{
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    if (d == nullptr) {
        throw std::bad_alloc();
    }
    size_t produced = 0;
    const libdeflate_result result =
        libdeflate_zlib_decompress_ex(d, in, inSize, out, size, nullptr, &produced);
    libdeflate_free_decompressor(d);
    if (result == LIBDEFLATE_SUCCESS && produced == size) {
        return InflateResult::kOk;
    }
    return result == LIBDEFLATE_INSUFFICIENT_SPACE ? InflateResult::kTooLong
           : result == LIBDEFLATE_BAD_DATA         ? InflateResult::kCorrupt
                                                   : InflateResult::kTooShort;
}

bool DeflateZlib(const uint8_t* in, size_t size, bool fast, std::vector<uint8_t>* out)
{
    libdeflate_compressor* c = libdeflate_alloc_compressor(fast ? 1 : 9);
    if (c == nullptr) {
        throw std::bad_alloc();
    }
    const size_t bound = libdeflate_zlib_compress_bound(c, size);
    const size_t at = out->size();
    out->resize(at + bound);
    const size_t packed = libdeflate_zlib_compress(c, in, size, out->data() + at, bound);
    libdeflate_free_compressor(c);
    out->resize(at + packed);
    return packed > 0;
}

#elif defined(VELLARO_DEFLATE_ZLIB)

bool DeflateAvailable()
{
    return true;
}

uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc)
{
    return static_cast<uint32_t>(crc32_z(crc, data, size));
}

// A picture's data is below 4 GB (16384 x 16384 x 4 and the filter bytes),
// so one call of zlib's 32-bit counts takes it whole.
InflateResult InflateZlib(const uint8_t* in, size_t inSize, uint8_t* out, size_t size)
{
    if (inSize > 0xFFFFFFFFu || size > 0xFFFFFFFFu) {
        return InflateResult::kTooLong;
    }
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        throw std::bad_alloc();
    }
    z.next_in = const_cast<Bytef*>(in);
    z.avail_in = static_cast<uInt>(inSize);
    z.next_out = out;
    z.avail_out = static_cast<uInt>(size);
    const int status = inflate(&z, Z_FINISH);
    const bool full = z.avail_out == 0;
    inflateEnd(&z);
    if (status == Z_STREAM_END && full) {
        return InflateResult::kOk;
    }
    if (status == Z_DATA_ERROR || status == Z_NEED_DICT || status == Z_STREAM_END) {
        return status == Z_STREAM_END ? InflateResult::kTooShort : InflateResult::kCorrupt;
    }
    return full ? InflateResult::kTooLong : InflateResult::kTooShort;
}

bool DeflateZlib(const uint8_t* in, size_t size, bool fast, std::vector<uint8_t>* out)
{
    if (size > 0xFFFFFFFFu) {
        return false;
    }
    z_stream z{};
    if (deflateInit(&z, fast ? 1 : 9) != Z_OK) {
        throw std::bad_alloc();
    }
    const size_t at = out->size();
    const size_t bound = deflateBound(&z, static_cast<uLong>(size));
    out->resize(at + bound);
    z.next_in = const_cast<Bytef*>(in);
    z.avail_in = static_cast<uInt>(size);
    z.next_out = out->data() + at;
    z.avail_out = static_cast<uInt>(bound);
    const int status = deflate(&z, Z_FINISH);
    out->resize(at + z.total_out);
    deflateEnd(&z);
    return status == Z_STREAM_END;
}

#else

bool DeflateAvailable()
{
    return false;
}

uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc)
{
    // The table-free bitwise CRC: only a BMP-only build asks, for tests.
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

InflateResult InflateZlib(const uint8_t*, size_t, uint8_t*, size_t)
{
    return InflateResult::kCorrupt;
}

bool DeflateZlib(const uint8_t*, size_t, bool, std::vector<uint8_t>*)
{
    return false;
}

#endif
