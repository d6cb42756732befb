// Telling anti-aliased edge pixels from real changes. Renderers draw the
// edges of text and shapes with in-between colours, and two renderers (or
// one on two machines) do it differently; a pixel that differs only that
// way is not a change a person would see.
//
// The detector is the one of Vysniauskas (2009), "Anti-aliased pixel and
// intensity slope detector", applied as the usual image-diff tools apply it,
// so that their counts and ours agree.
#pragma once

#include <cstdint>

#include "vellaro-diff/io/Picture.h"

// How a differing pixel is judged.
enum class AntiAliasRule : uint8_t {
    // The published detector: the pixel is anti-aliasing when, in either
    // picture, it lies on a slope of brightness (both darker and brighter
    // neighbours among its eight, at most two neighbours as bright as
    // itself) whose darkest or brightest neighbour lies in a flat area in
    // both pictures.
    kEdge,
    // Stricter: an edge that moved counts as a change. The pixel is
    // anti-aliasing only when it lies on an edge in both pictures, or on an
    // edge in one of them and changed by at most half that edge's contrast
    // (the edge moved by less than half a pixel). Text shifted by a pixel is
    // then found.
    kEdgeNotMoved,
};

// The rows above and below a pixel that its judgement reads: its
// neighbours, and theirs (whether the darkest and brightest lie in a flat
// area).
constexpr int32_t kAntiAliasReach = 2;

// True when the pixel at (x, y), which differs between `a` and `b`, differs
// only by anti-aliasing under `rule`. Only the first `width` x `height`
// pixels of both pictures are looked at.
bool OnlyAntiAliasing(AntiAliasRule rule, const Picture& a, const Picture& b, int32_t x, int32_t y,
                      int32_t width, int32_t height);
