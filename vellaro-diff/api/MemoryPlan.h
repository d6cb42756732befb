// How much memory a comparison's pictures take whole and a band of rows at a
// time, and which way the memory budget leaves: plain arithmetic over the
// sizes the files' headers give.
#pragma once

#include <cstdint>

// The most rows compared at once on the banded path: enough that the work
// of a band outweighs starting its threads.
constexpr int32_t kMaxBandRows = 256;

// One input as its header gives it.
struct InputShape {
    int64_t width = 0;
    int64_t height = 0;
    bool inBands = false;    // its kind is read a band of rows at a time (else whole)
    uint64_t heldBytes = 0;  // what the banded path holds besides its rows: a file's bytes
};

// The pictures asked for.
struct OutputsAsked {
    bool diff = false;            // the difference picture
    bool diffWhole = false;       // in a form written whole (undecoded RGBA, BMP)
    bool annotated = false;       // the left picture with its regions boxed
    bool annotatedWhole = false;  // in a form written whole (BMP)
};

struct MemoryPlan {
    bool fits = true;         // false: not even the banded path fits the budget
    bool banded = false;      // compare a band of rows at a time
    int32_t bandRows = 0;     // with `banded`: the rows of a band
    uint64_t wholeBytes = 0;  // what the whole path holds
    uint64_t leastBytes = 0;  // what the cheapest path allowed holds
};

// The plan for two pictures (and a mask, or null) within `budget` bytes:
// the whole path where its pictures fit, else, where `bandsAllowed`, the
// banded path with the tallest band that fits (at most kMaxBandRows), else
// none. On the banded path each picture holds the band compared and
// `bandsAhead` more read ahead of it.
MemoryPlan PlanMemory(const InputShape& left, const InputShape& right, const InputShape* mask,
                      const OutputsAsked& outputs, bool bandsAllowed, int bandsAhead, uint64_t budget);
