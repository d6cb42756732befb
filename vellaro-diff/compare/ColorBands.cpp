#include "vellaro-diff/compare/ColorBands.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "vellaro-diff/compare/AntiAliasing.h"

namespace {

// The rows of one picture held at once: the band being compared and the
// rows the anti-aliasing judgement reads above and below it. Each step drops
// what is no longer read and reads on from its source; a source that fails
// is trouble of this picture's.
class BandWindow {
public:
    BandWindow(RowSource* source, Input input, int32_t bandRows) : m_source(source), m_input(input)
    {
        m_rows = NewPicture(source->Width(), bandRows + 2 * kAntiAliasReach);
        m_rows.height = 0;
    }

    // Holds rows [from, to): the rows before `from` go, the rows after what
    // is held are read.
    bool Hold(int32_t from, int32_t to, InputTrouble* trouble)
    {
        const int32_t end = m_rows.top + m_rows.height;
        if (from > m_rows.top) {
            const int32_t kept = std::max(0, end - from);
            std::memmove(m_rows.storage.data(), m_rows.Row(end - kept),
                         static_cast<size_t>(kept) * m_rows.stride);
            m_rows.top = end - kept;
            m_rows.height = kept;
        }
        const int32_t read = to - (m_rows.top + m_rows.height);
        if (read > 0) {
            if (!Read(read, m_rows.Row(m_rows.top + m_rows.height), trouble)) {
                return false;
            }
            m_rows.height += read;
        }
        return true;
    }

    // Reads the rows below what is held to the picture's end, a band at a
    // time: a file broken there is found as the whole reader finds it.
    // Each band goes to `rows`, with `other` (which has none of them).
    bool ReadRest(const Picture& other, bool leftSide, BandRows* rows, InputTrouble* trouble)
    {
        const int32_t capacity = static_cast<int32_t>(m_rows.storage.size() / m_rows.stride);
        for (int32_t y = m_rows.top + m_rows.height; y < m_source->Height(); y += capacity) {
            const int32_t count = std::min(capacity, m_source->Height() - y);
            if (!Read(count, m_rows.storage.data(), trouble)) {
                return false;
            }
            m_rows.top = y;
            m_rows.height = count;
            if (rows != nullptr) {
                rows->Take(leftSide ? m_rows : other, leftSide ? other : m_rows, nullptr, 0, y, y + count);
            }
        }
        m_rows.height = 0;
        return true;
    }

    const Picture& Rows() const { return m_rows; }

private:
    bool Read(int32_t rows, uint8_t* into, InputTrouble* trouble)
    {
        if (m_source->ReadRows(rows, into, &trouble->problem)) {
            return true;
        }
        trouble->input = m_input;
        return false;
    }

    RowSource* m_source;
    Input m_input;
    Picture m_rows;
};

}  // namespace

bool CompareColorBands(RowSource* left, RowSource* right, const Picture* mask, const ColorSettings& settings,
                       int32_t bandRows, int threads, ColorResult* result, InputTrouble* trouble,
                       BandRows* rows)
{
    bandRows = std::max(1, bandRows);
    const int32_t width = std::min(left->Width(), right->Width());
    const int32_t height = std::min(left->Height(), right->Height());
    BandWindow a(left, Input::kLeft, bandRows), b(right, Input::kRight, bandRows);
    ColorComparison all;
    all.width = width;
    all.height = height;
    for (int32_t y0 = 0; y0 < height; y0 += bandRows) {
        const int32_t y1 = std::min(height, y0 + bandRows);
        const int32_t from = std::max(0, y0 - kAntiAliasReach);
        const int32_t to = std::min(height, y1 + kAntiAliasReach);
        if (!a.Hold(from, to, trouble) || !b.Hold(from, to, trouble)) {
            return false;
        }
        ColorComparison band =
            CompareRows(a.Rows(), b.Rows(), mask, settings, width, height, y0, y1, threads);
        if (rows != nullptr) {
            rows->Take(a.Rows(), b.Rows(), band.runs.data(), band.runs.size(), y0, y1);
        }
        AppendRows(&all, &band);
    }
    // The rows below the area both have: the other picture holds none.
    const Picture none;
    if (!a.ReadRest(none, true, rows, trouble) || !b.ReadRest(none, false, rows, trouble)) {
        return false;
    }
    *result = ColorResultOf(PictureSizes{left->Width(), left->Height(), right->Width(), right->Height()},
                            std::move(all), settings);
    return true;
}
