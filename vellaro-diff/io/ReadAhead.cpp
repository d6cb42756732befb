/*
 * Decodes rows from a RowSource into a ring of kBandsAhead + 1 band buffers on a reading thread
 * while ReadRows copies them out in order. Each band's `ready` flag, guarded by the mutex, hands
 * the band back and forth: the reader fills only bands that are not ready, and ReadRows empties a
 * ready band, clears the flag and wakes the reader. Without threads, ReadRows fills a band itself
 * when it reaches one not yet read. m_next belongs to the reading side, and m_taking, m_taken and
 * m_handed belong to the caller's side.
 */
#include "vellaro-diff/io/ReadAhead.h"

#include <algorithm>
#include <cstring>

ReadAhead::ReadAhead(RowSource* source, int32_t bandRows)
    : m_source(source),
      m_width(source->Width()),
      m_height(source->Height()),
      m_bandRows(std::max(1, bandRows)),
      m_rowBytes(4 * static_cast<size_t>(m_width))
{
    // Every buffer is sized before the thread starts, so the thread never reallocates them.
    m_bands.resize(kBandsAhead + 1);
    for (Band& band : m_bands) {
        band.rows.resize(m_rowBytes * static_cast<size_t>(m_bandRows));
    }
#if !defined(VELLARO_NO_THREADS)
    m_thread = std::thread([this] { ReadAll(); });
#endif
}

ReadAhead::~ReadAhead()
{
#if !defined(VELLARO_NO_THREADS)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the lock so the thread's wait sees it. A thread inside the source's ReadRows
        // finishes that band before join returns.
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
#endif
}

#if !defined(VELLARO_NO_THREADS)
// The reading thread: fills each band once it is free, in turn, until the
// picture ends, the source fails or the reader is let go.
void ReadAhead::ReadAll()
{
    try {
        // The loop walks the ring in turn and ends once the source has given every row.
        for (size_t i = 0; m_next < m_height; i = (i + 1) % m_bands.size()) {
            Band& band = m_bands[i];
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_changed.wait(lock, [&] { return m_stop || !band.ready; });
                if (m_stop) {
                    return;
                }
            }
            // The last band may be short: a height of 10 with bands of 4 gives 4, 4 and 2.
            const int32_t count = std::min(m_bandRows, m_height - m_next);
            Problem problem;
            // Decoding runs outside the lock, so ReadRows can take from the other bands meanwhile.
            const bool read = m_source->ReadRows(count, band.rows.data(), &problem);
            m_next += count;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                band.count = count;
                band.failed = !read;
                band.problem = problem;
                band.ready = true;
            }
            m_changed.notify_all();
            // A failed band stays ready, so ReadRows reports its problem where it reaches it.
            if (!read) {
                return;
            }
        }
    } catch (...) {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A stored exception wakes ReadRows, which throws it again on the caller's thread.
        m_thrown = std::current_exception();
        m_changed.notify_all();
    }
}
#else
void ReadAhead::ReadAll() {}
#endif

bool ReadAhead::ReadRows(int32_t rows, uint8_t* into, Problem* problem)
{
    // A request past the picture's end is refused before anything is copied.
    if (rows > m_height - m_handed) {
        return problem->Say(TroubleKind::kUnreadable, "rows asked for beyond the picture's end");
    }
    m_handed += rows;
    while (rows > 0) {
        Band& band = m_bands[m_taking];
#if !defined(VELLARO_NO_THREADS)
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // Bands that are already ready are still handed over even after the thread has thrown.
            m_changed.wait(lock, [&] { return band.ready || m_thrown; });
            if (!band.ready) {
                std::rethrow_exception(m_thrown);
            }
        }
#else
        if (!band.ready) {
            band.count = std::min(m_bandRows, m_height - m_next);
            band.failed = !m_source->ReadRows(band.count, band.rows.data(), &band.problem);
            m_next += band.count;
            band.ready = true;
        }
#endif
        if (band.failed) {
            *problem = band.problem;
            return false;
        }
        // A request is split across bands: with 3 of 4 rows taken and 5 asked for, 1 comes from
        // here and the rest from the next band.
        const int32_t count = std::min(rows, band.count - m_taken);
        std::memcpy(into, band.rows.data() + static_cast<size_t>(m_taken) * m_rowBytes,
                    static_cast<size_t>(count) * m_rowBytes);
        into += static_cast<size_t>(count) * m_rowBytes;
        rows -= count;
        m_taken += count;
        if (m_taken == band.count) {
#if !defined(VELLARO_NO_THREADS)
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // Clearing the flag under the lock and notifying lets the reader refill this band.
                band.ready = false;
            }
            m_changed.notify_all();
#else
            band.ready = false;
#endif
            m_taking = (m_taking + 1) % m_bands.size();
            m_taken = 0;
        }
    }
    return true;
}
