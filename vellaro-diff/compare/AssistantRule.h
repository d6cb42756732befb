// The assistant's own rule, as its pass applies it, on a saved capture of the
// whole game window or on a pair of pictures: a mark where the left picture
// is brighter, a 3 x 3 vote, regions grown downward and ordered by area. The
// analysis core does the work, bit for bit as in the pass; this side reads
// the pictures into it and draws what it found. The game's pictures never
// have alpha: a pixel with alpha is laid on black.
#pragma once

#include <cstdint>
#include <string>

#include "analysis/DifferenceRegions.h"
#include "analysis/PictureLayout.h"
#include "vellaro-diff/compare/InputTrouble.h"
#include "vellaro-diff/io/Picture.h"

struct AssistantResult {
    // Where the pictures lie in what was read: the game's layout in a capture,
    // or one whole picture each. Click points are relative to `frame`'s corner.
    PictureLayout layout = kGameLayout;
    PixelRect frame{0, 0, 0, 0};
    PixelBytes marks;    // MarkImage, bottom-up as in the pass
    PixelBytes diffMap;  // DiffMap before the regions consume it; empty when not kept
    RegionList regions;  // sorted, largest first

    // A region's click point: relative to the window for a capture, in the
    // pictures' own coordinates for a pair.
    PixelPoint Click(const DiffRegion& region) const { return RegionClickPoint(region, frame, layout); }
};

// A capture must hold both pictures (at least 784 x 414 for the game).
bool CaptureFits(const Picture& capture, InputTrouble* trouble);

// A pair must have one size.
bool AssistantPairFits(const Picture& left, const Picture& right, InputTrouble* trouble);

// The rule on a capture that fits, and on a pair that fits. Without
// `keepDiffMap` the regions consume the map in place and `diffMap` comes
// back empty (one large copy less).
AssistantResult AnalyzeCapture(const Picture& capture, bool keepDiffMap);
AssistantResult AnalyzePair(const Picture& left, const Picture& right, bool keepDiffMap);

// The left picture as the rule sees it: cut out of a capture, or the left
// picture of a pair, laid on black.
Picture AssistantLeftPicture(const Picture& input, const AssistantResult& result);

// A bottom-up plane of the result (marks or diffMap) as top-down rows.
PixelBytes PlaneTopDown(const PixelBytes& plane, const AssistantResult& result);

// The composite the overlay shows: the left picture washed out, the marks dark.
Picture OverlayComposite(const Picture& left, const AssistantResult& result);

// The left picture with every region boxed, ranked and its click point marked.
Picture AnnotatedAssistantPicture(const Picture& left, const AssistantResult& result);
