/*
 * Decodes a PNG that is not interlaced a band of rows at a time, streaming the IDAT data through
 * zlib instead of inflating it all at once. Open reads the chunks and header, checks the data can
 * hold every row and sets up the stream and two row buffers; only then may ReadRows be called.
 * Each row is inflated with its filter byte, unfiltered against the row above, widened to RGBA,
 * and then becomes the row above. After the last row DataEnds makes sure the stream ends there.
 */
#include "vellaro-diff/io/PngRows.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "vellaro-diff/io/OutOfMemory.h"
#include "vellaro-diff/io/PngFilters.h"
#include "vellaro-diff/io/PngPixels.h"

// The caller's bytes are wrapped in the object's own memory view, and every read goes through
// m_view.
PngRows::PngRows(const uint8_t* file, size_t size) : m_memory(file, size), m_view(&m_memory), m_chunks(m_view)
{
}

// Every later read goes through this view, so it has to outlive the object.
PngRows::PngRows(ByteView* view) : m_memory(nullptr, 0), m_view(view), m_chunks(view) {}

PngRows::~PngRows()
{
    // Set only once inflateInit has succeeded in Open.
    if (m_streamOpen) {
        inflateEnd(&m_stream);
    }
}

bool PngRows::Open(Problem* problem)
{
    if (!m_chunks.Read(&m_header, problem)) {
        return false;
    }
    m_rowBytes = m_header.RowBytes(m_header.width);
    // Interlaced files are not sized here, since ReadRows refuses them anyway; the product is
    // taken in 64 bits so a tall, wide picture cannot wrap.
    if (!m_header.interlaced &&
        !m_chunks.DataCanHold(m_header, uint64_t{m_header.height} * (m_rowBytes + 1), problem)) {
        return false;
    }
    if (inflateInit(&m_stream) != Z_OK) {
        OutOfMemory();
    }
    m_streamOpen = true;
    // Each buffer holds a filter byte before the samples; the zeroed m_previous serves as the row
    // above the first one.
    m_row.assign(m_rowBytes + 1, 0);
    m_previous.assign(m_rowBytes + 1, 0);
    return true;
}

bool PngRows::ReadRows(int32_t rows, uint8_t* into, Problem* problem)
{
    if (m_header.interlaced) {
        *problem = "unreadable PNG (an interlaced file is not read a band of rows at a time)";
        return false;
    }
    const size_t rgbaBytes = 4 * static_cast<size_t>(m_header.width);
    for (int32_t i = 0; i < rows; ++i) {
        if (!Inflate(m_row.data(), m_row.size(), problem)) {
            return false;
        }
        // Filtering works on whole pixels or on 1 byte below 8 bits.
        if (!UnfilterRow(m_row[0], m_row.data() + 1, m_previous.data() + 1, m_rowBytes,
                         m_header.FilterUnit())) {
            *problem = "unreadable PNG (unknown row filter)";
            return false;
        }
        ToRgba(m_row.data() + 1, into + static_cast<size_t>(i) * rgbaBytes);
        // A swap, not a copy: the row just unfiltered is what the next one is filtered against.
        std::swap(m_row, m_previous);
        // m_next counts rows across calls, so the end check runs once, after the picture's last
        // row.
        if (++m_next == m_header.height && !DataEnds(problem)) {
            return false;
        }
    }
    return true;
}

// Where the data inflated so far ends, the next piece of it comes in: of
// the IDAT chunk being inflated, or of the next one. (Read from disk, a
// file that changed since its chunks were checked fails zlib's own check of
// the data it inflates, at the latest where the stream ends.)
bool PngRows::NextChunkIfNeeded(Problem* problem)
{
    const std::vector<PngSegment>& segments = m_chunks.Segments();
    // New input is handed in only once zlib has used all of the last piece.
    if (m_stream.avail_in > 0) {
        return true;
    }
    if (m_segmentLeft == 0 && m_segment < segments.size()) {
        m_segmentLeft = segments[m_segment++].size;
    }
    // Nothing left: inflate then finds no input and says so with Z_BUF_ERROR.
    if (m_segmentLeft == 0) {
        return true;
    }
    const PngSegment& segment = segments[m_segment - 1];
    // At most 1 MiB at a time: a 3 MiB chunk is read at offsets 0, 1 MiB and 2 MiB, the offset
    // being size minus what is left.
    const size_t piece = std::min<size_t>(m_segmentLeft, size_t{1} << 20);
    const uint8_t* bytes = m_view->At(segment.at + (segment.size - m_segmentLeft), piece);
    if (bytes == nullptr) {
        return problem->Say(TroubleKind::kUnreadable, "read error");
    }
    m_stream.next_in = const_cast<Bytef*>(bytes);
    m_stream.avail_in = static_cast<uInt>(piece);
    m_segmentLeft -= piece;
    return true;
}

// True while pixel data is left to hand in.
bool PngRows::MoreData() const
{
    return m_stream.avail_in > 0 || m_segmentLeft > 0 || m_segment < m_chunks.Segments().size();
}

// Inflates exactly `size` bytes.
bool PngRows::Inflate(uint8_t* out, size_t size, Problem* problem)
{
    // zlib's counts are 32-bit, so a row is inflated in pieces no larger than this.
    constexpr size_t kMostAtOnce = size_t{1} << 30;  // what zlib's counts hold
    while (size > 0) {
        const size_t piece = std::min(size, kMostAtOnce);
        m_stream.next_out = out;
        m_stream.avail_out = static_cast<uInt>(piece);
        while (m_stream.avail_out > 0) {
            if (!NextChunkIfNeeded(problem)) {
                return false;
            }
            const int status = inflate(&m_stream, Z_NO_FLUSH);
            if (status == Z_MEM_ERROR) {
                OutOfMemory();
            }
            if (status == Z_DATA_ERROR || status == Z_NEED_DICT || status == Z_STREAM_ERROR) {
                *problem = "unreadable PNG (corrupt image data)";
                return false;
            }
            // Z_BUF_ERROR is only a pause while input remains; with none left the data is short.
            const bool starved = status == Z_BUF_ERROR && !MoreData();
            // The stream ended before the row was filled.
            if ((status == Z_STREAM_END && m_stream.avail_out > 0) || starved) {
                *problem = "unreadable PNG (image data ends early)";
                return false;
            }
        }
        out += piece;
        size -= piece;
    }
    return true;
}

// After the last row: the stream ends there, with nothing more in it.
bool PngRows::DataEnds(Problem* problem)
{
    // A one-byte window: any byte that comes out means data past the picture's last row.
    uint8_t spare = 0;
    for (;;) {
        m_stream.next_out = &spare;
        m_stream.avail_out = 1;
        if (!NextChunkIfNeeded(problem)) {
            return false;
        }
        const int status = inflate(&m_stream, Z_NO_FLUSH);
        if (m_stream.avail_out == 0) {
            *problem = "unreadable PNG (more image data than the picture holds)";
            return false;
        }
        if (status == Z_STREAM_END) {
            return true;
        }
        if (status == Z_MEM_ERROR) {
            OutOfMemory();
        }
        if (status == Z_BUF_ERROR && !MoreData()) {
            *problem = "unreadable PNG (image data ends early)";
            return false;
        }
        if (status != Z_OK && status != Z_BUF_ERROR) {
            *problem = "unreadable PNG (corrupt image data)";
            return false;
        }
    }
}

void PngRows::ToRgba(const uint8_t* row, uint8_t* rgba) const
{
    // An 8-bit RGBA row is already in the output form and is copied whole; a transparent colour
    // must change alpha, so it takes the sample-by-sample path.
    const bool plain = m_header.depth == 8 && !m_header.transparentColor;
    if (plain && m_header.colorType == kRgbAlpha) {
        std::memcpy(rgba, row, m_rowBytes);
    } else if (plain && m_header.colorType == kRgb) {
        RgbToRgba(row, rgba, m_header.width);
    } else {
        const PngRowSamples samples(row, m_header.depth);
        for (uint32_t x = 0; x < m_header.width; ++x) {
            PixelToRgba(m_header, samples, x, rgba + 4 * static_cast<size_t>(x));
        }
    }
}
