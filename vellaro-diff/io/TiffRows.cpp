/*
 * Hands out the next band of rows on each call, and refuses when the page can only be read whole.
 */
#include "vellaro-diff/io/TiffRows.h"

bool TiffRows::ReadRows(int32_t rows, uint8_t* into, Problem* problem)
{
    if (!m_file.ReadsInBands()) {
        *problem = "this TIFF's rows are not read a band at a time";
        return false;
    }
    if (!m_file.ReadRgba(m_next, rows, into, problem)) {
        return false;
    }
    m_next += rows;
    return true;
}
