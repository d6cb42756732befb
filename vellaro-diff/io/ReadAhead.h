// A picture's rows decoded on a thread of their own, a few bands ahead of
// the rows asked for: two pictures read in bands are decoded at once, and
// while their last bands are compared. A build without threads reads the
// rows when they are asked for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>
#if !defined(VELLARO_NO_THREADS)
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#endif

#include "vellaro-diff/io/PixelBytes.h"
#include "vellaro-diff/io/RowSource.h"

class ReadAhead : public RowSource {
public:
    // The bands held ahead, besides the rows being handed over.
    static constexpr int kBandsAhead = 2;

    // Reads `source` (which must outlive the reader) `bandRows` rows at a time.
    ReadAhead(RowSource* source, int32_t bandRows);
    ~ReadAhead() override;
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    int32_t Width() const override { return m_width; }
    int32_t Height() const override { return m_height; }
    // The rows in order, as the source gives them; false with the problem
    // the source met where it met it.
    bool ReadRows(int32_t rows, uint8_t* into, Problem* problem) override;

private:
    // One band of rows read, or the problem that ended the reading.
    struct Band {
        PixelBytes rows;
        int32_t count = 0;  // rows read into it
        bool ready = false;
        bool failed = false;
        Problem problem;
    };

    void ReadAll();

    RowSource* m_source;
    int32_t m_width;
    int32_t m_height;
    int32_t m_bandRows;
    size_t m_rowBytes;
    std::vector<Band> m_bands;
    size_t m_taking = 0;   // the band rows are handed from
    int32_t m_taken = 0;   // of its rows, already handed over
    int32_t m_next = 0;    // the next row the source gives
    int32_t m_handed = 0;  // rows asked for so far
#if !defined(VELLARO_NO_THREADS)
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_stop = false;
    std::exception_ptr m_thrown;  // what the reading thread threw (out of memory)
    std::thread m_thread;
#endif
};
