// The five row filters of PNG, both ways. `bpp` is the bytes of one complete
// pixel (1 for depths below 8 bits); `previous` is the row above, already
// unfiltered, or a row of zeros for the first one.
#pragma once

#include <cstddef>
#include <cstdint>

enum PngFilter : uint8_t {
    kFilterNone = 0,
    kFilterSub = 1,
    kFilterUp = 2,
    kFilterAverage = 3,
    kFilterPaeth = 4,
};

// Undoes `filter` on `row` (rowBytes bytes) in place. False for a filter
// type PNG does not have.
bool UnfilterRow(uint8_t filter, uint8_t* row, const uint8_t* previous, size_t rowBytes, size_t bpp);

// Writes `row` filtered with `filter` into `out` (rowBytes bytes).
void FilterRow(uint8_t filter, const uint8_t* row, const uint8_t* previous, size_t rowBytes, size_t bpp,
               uint8_t* out);

// The filter that leaves the smallest sum of absolute byte values, the usual
// guess at what deflate packs best; its bytes are in `out`.
uint8_t FilterRowAdaptive(const uint8_t* row, const uint8_t* previous, size_t rowBytes, size_t bpp,
                          uint8_t* out, uint8_t* scratch);
