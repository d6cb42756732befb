// A JPEG read a band of rows at a time, as libjpeg-turbo gives its
// scanlines: the checks and the lines of the whole reader (JpegReader.h).
// A baseline file is decoded as its rows are asked for; a progressive one
// is held by the library as coefficients until its last scan is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "vellaro-diff/io/JpegDecoder.h"
#include "vellaro-diff/io/RowSource.h"

class JpegRows : public RowSource {
public:
    // The file's bytes stay the caller's, and must outlive the reader.
    JpegRows(const uint8_t* file, size_t size);
    ~JpegRows() override;
    JpegRows(const JpegRows&) = delete;
    JpegRows& operator=(const JpegRows&) = delete;

    // Reads the header and starts decoding; false with the problem.
    bool Open(Problem* problem);

    int32_t Width() const override;
    int32_t Height() const override;
    // After the last row, the file is read to its end.
    bool ReadRows(int32_t rows, uint8_t* into, Problem* problem) override;

private:
    bool Failed(Problem* problem);

    const uint8_t* m_file;
    size_t m_size;
    std::unique_ptr<JpegDecoder> m_decoder;  // where libjpeg's handlers find it
    JpegDecoderGuard m_guard;
    bool m_failed = false;  // the library's state is not to be touched again
};
