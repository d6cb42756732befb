// Pixels already in memory read as rows: a picture decoded whole, or the
// caller's decoded RGBA, whose rows are copied a band at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "vellaro-diff/io/RowSource.h"

class MemoryRows : public RowSource {
public:
    // `height` rows of `width` RGBA pixels, `stride` bytes apart from `rows`;
    // the memory stays the caller's, and must outlive the reader.
    MemoryRows(const uint8_t* rows, int32_t width, int32_t height, size_t stride)
        : m_rows(rows), m_width(width), m_height(height), m_stride(stride)
    {
    }

    int32_t Width() const override { return m_width; }
    int32_t Height() const override { return m_height; }
    bool ReadRows(int32_t rows, uint8_t* into, Problem*) override
    {
        const size_t rowBytes = 4 * static_cast<size_t>(m_width);
        for (int32_t i = 0; i < rows; ++i, ++m_next, into += rowBytes) {
            std::memcpy(into, m_rows + static_cast<size_t>(m_next) * m_stride, rowBytes);
        }
        return true;
    }

private:
    const uint8_t* m_rows;
    int32_t m_width;
    int32_t m_height;
    size_t m_stride;
    int32_t m_next = 0;
};
