// The colour rule over two pictures read a band of rows at a time: each band
// is compared with the rows the anti-aliasing judgement reads around it, so
// that the memory taken by the pictures is a few bands of each, whatever
// their height. The result is CompareColors' on the whole pictures.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vellaro-diff/compare/ColorRule.h"
#include "vellaro-diff/io/RowSource.h"

// What is made of each band while its rows are held: the difference
// picture is drawn from them.
class BandRows {
public:
    virtual ~BandRows() = default;
    // Rows [y0, y1) of the pictures: either holds those of them its picture
    // has, and `runs` are the runs found on them. Every row of the taller
    // picture comes once, in order.
    virtual void Take(const Picture& left, const Picture& right, const PixelRun* runs, size_t runCount,
                      int32_t y0, int32_t y1) = 0;
};

// Compares the area both pictures have, `bandRows` rows at a time (at least
// one), each band on `threads` threads. The mask, if any, is whole. The
// rows of a taller picture below the common area are read to its end, as
// reading it whole would. False names the input that could not be read,
// and why. Each band goes to `rows`, if given, once compared.
bool CompareColorBands(RowSource* left, RowSource* right, const Picture* mask, const ColorSettings& settings,
                       int32_t bandRows, int threads, ColorResult* result, InputTrouble* trouble,
                       BandRows* rows = nullptr);
