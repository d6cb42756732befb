// A picture read a band of rows at a time, top row first, where the whole
// picture need not be in memory at once.
#pragma once

#include <cstdint>

#include "vellaro-diff/io/Problem.h"

class RowSource {
public:
    virtual ~RowSource() = default;
    virtual int32_t Width() const = 0;
    virtual int32_t Height() const = 0;
    // The next `rows` rows, packed RGBA (Width() x 4 bytes a row), into
    // `into`. False, with the problem, when they cannot be read.
    virtual bool ReadRows(int32_t rows, uint8_t* into, Problem* problem) = 0;
};
