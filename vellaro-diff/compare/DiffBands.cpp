/*
 * Draws the difference picture one band of rows at a time with DiffRows. With a PNG target, each
 * band goes into a reused buffer and straight to the stream writer; otherwise each band lands at
 * its place in one whole-picture row buffer. A failure of the writer sticks in m_failed, which
 * Finish reports.
 */
#include "vellaro-diff/compare/DiffBands.h"

#include <algorithm>

DiffBands::DiffBands(const PictureSizes& sizes, const DiffLook& look, std::vector<uint8_t>* png, int threads)
    : m_sizes(sizes), m_look(look), m_threads(threads)
{
    m_picture = DiffPalette(std::max(sizes.leftWidth, sizes.rightWidth),
                            std::max(sizes.leftHeight, sizes.rightHeight), look);
    if (png != nullptr) {
        m_png.reset(new PngStreamWriter(png));
        const PngLayout layout{m_picture.width,   m_picture.height, kIndexed,
                               m_picture.palette, m_picture.colors, m_picture.clear};
        m_failed = !m_png->Begin(layout);
    } else {
        // Each row is one filter byte followed by one palette index per pixel.
        m_picture.rows.resize(static_cast<size_t>(m_picture.height) *
                              (static_cast<size_t>(m_picture.width) + 1));
    }
}

void DiffBands::Take(const Picture& left, const Picture& right, const PixelRun* runs, size_t runCount,
                     int32_t y0, int32_t y1)
{
    const size_t stride = static_cast<size_t>(m_picture.width) + 1;
    const size_t bytes = static_cast<size_t>(y1 - y0) * stride;
    if (!m_png) {
        DiffRows(left, right, m_sizes, runs, runCount, y0, y1, m_look,
                 m_picture.rows.data() + static_cast<size_t>(y0) * stride, m_threads);
        return;
    }
    if (m_failed) {
        return;
    }
    // The buffer grows to the largest band seen and never shrinks, and Add gets only this band's
    // bytes; width 100 with rows 10 to 20 gives 10 rows of 101 bytes, so 1010.
    if (m_picture.rows.size() < bytes) {
        m_picture.rows.resize(bytes);
    }
    DiffRows(left, right, m_sizes, runs, runCount, y0, y1, m_look, m_picture.rows.data(), m_threads);
    m_failed = !m_png->Add(m_picture.rows.data(), bytes, m_threads);
}

bool DiffBands::Finish()
{
    if (m_png) {
        m_failed = m_failed || !m_png->Finish();
    }
    return !m_failed;
}
