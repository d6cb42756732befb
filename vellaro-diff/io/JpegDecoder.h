// libjpeg-turbo's decompressor as every reading of a JPEG here sets it up:
// errors leave by a jump back to the caller (in WebAssembly, which has no
// setjmp, they end the module: DecoderEnd.h), data that runs out is an
// error, and a progressive file of more scans than any encoder writes is
// refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#if !defined(__wasi__)
#include <csetjmp>
#endif

// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>

#include "vellaro-diff/io/Problem.h"

// Everything the decoding touches, trivially destructible, so that an
// error's jump back leaves nothing half-destroyed.
struct JpegDecoder {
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
class JpegDecoderGuard {
public:
    explicit JpegDecoderGuard(JpegDecoder* decoder) : decoder_(decoder) {}
    JpegDecoderGuard(const JpegDecoderGuard&) = delete;
    JpegDecoderGuard& operator=(const JpegDecoderGuard&) = delete;
    ~JpegDecoderGuard() { jpeg_destroy_decompress(&decoder_->info); }

private:
    JpegDecoder* decoder_;
};

// Zeroes `decoder` and sets its handlers. After the caller's setjmp, it
// creates the decompressor from the file's bytes and reads the header
// (JpegReadHeader), which the guard destroys however the reading ends.
void JpegPrepare(JpegDecoder* decoder);
void JpegReadHeader(JpegDecoder* decoder, const uint8_t* data, size_t size);

// The size the file declares, against the limits and its own bytes (every
// 8 x 8 block of a Huffman-coded picture costs at least one bit).
bool JpegSizeAllowed(const jpeg_decompress_struct& info, size_t size, Problem* problem);

// Asks for RGBA rows, or CMYK rows that JpegRowToRgba turns into RGBA.
void JpegChooseOutput(JpegDecoder* decoder);
void JpegRowToRgba(const JpegDecoder& decoder, uint8_t* row);
