/*
 * Drives libjpeg-turbo one band at a time. The constructor only zeroes the decoder and sets its
 * handlers. Open reads the header, checks the size and starts decompression, and ReadRows then
 * pulls scanlines into the caller's RGBA buffer. After a library error has jumped back, m_failed
 * keeps later calls off the decoder and repeats its text.
 */
#include "vellaro-diff/io/JpegRows.h"

JpegRows::JpegRows(const uint8_t* file, size_t size)
    : m_file(file), m_size(size), m_decoder(new JpegDecoder), m_guard(m_decoder.get())
{
    JpegPrepare(m_decoder.get());
}

JpegRows::~JpegRows() = default;

// Each call into the library sets the jump back to itself: where it fails,
// the library's line is the problem.
bool JpegRows::Open(Problem* problem)
{
    JpegDecoder* d = m_decoder.get();
#if !defined(__wasi__)
    if (setjmp(d->jump) != 0) {
        return Failed(problem);
    }
#endif
    JpegReadHeader(d, m_file, m_size);
    if (!JpegSizeAllowed(d->info, m_size, problem)) {
        return false;
    }
    JpegChooseOutput(d);
    jpeg_start_decompress(&d->info);
    return true;
}

int32_t JpegRows::Width() const
{
    return static_cast<int32_t>(m_decoder->info.output_width);
}

int32_t JpegRows::Height() const
{
    return static_cast<int32_t>(m_decoder->info.output_height);
}

bool JpegRows::ReadRows(int32_t rows, uint8_t* into, Problem* problem)
{
    JpegDecoder* d = m_decoder.get();
    if (m_failed) {
        return problem->Say(TroubleKind::kUnreadable, d->text);
    }
#if !defined(__wasi__)
    if (setjmp(d->jump) != 0) {
        return Failed(problem);
    }
#endif
    // Rows are packed at four bytes a pixel, which fits both the RGBA and the CMYK output that
    // JpegChooseOutput may ask for.
    const size_t rowBytes = 4 * static_cast<size_t>(d->info.output_width);
    for (int32_t i = 0; i < rows; ++i) {
        JSAMPROW row = into + static_cast<size_t>(i) * rowBytes;
        jpeg_read_scanlines(&d->info, &row, 1);
        JpegRowToRgba(*d, row);
    }
    if (d->info.output_scanline == d->info.output_height) {
        jpeg_finish_decompress(&d->info);
    }
    return true;
}

// Reached through setjmp's return, so the text is whatever ExitOnError, Warn or WatchScans wrote
// before leaving.
bool JpegRows::Failed(Problem* problem)
{
    m_failed = true;
    return problem->Say(TroubleKind::kUnreadable, m_decoder->text);
}
