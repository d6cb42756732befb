#include "vellaro-diff/api/MemoryPlan.h"

#include <algorithm>

#include "vellaro-diff/compare/AntiAliasing.h"

namespace {

uint64_t Pixels(const InputShape& s)
{
    return static_cast<uint64_t>(std::max<int64_t>(s.width, 0)) *
           static_cast<uint64_t>(std::max<int64_t>(s.height, 0));
}

}  // namespace

MemoryPlan PlanMemory(const InputShape& left, const InputShape& right, const InputShape* mask,
                      const OutputsAsked& outputs, bool bandsAllowed, int bandsAhead, uint64_t budget)
{
    const uint64_t width = static_cast<uint64_t>(std::max<int64_t>({left.width, right.width, 0}));
    const uint64_t height = static_cast<uint64_t>(std::max<int64_t>({left.height, right.height, 0}));
    const uint64_t maskBytes = mask != nullptr ? 4 * Pixels(*mask) : 0;
    // The diff picture's rows carry a filter byte each; a form written whole
    // is made from them as RGBA.
    const uint64_t diffRows = outputs.diff ? (width + 1) * height : 0;
    const uint64_t diffWhole = outputs.diffWhole ? diffRows + 4 * width * height : 0;
    const uint64_t annotatedWhole = outputs.annotatedWhole ? 4 * Pixels(left) : 0;

    MemoryPlan plan;
    plan.wholeBytes = 4 * (Pixels(left) + Pixels(right)) + maskBytes + std::max(diffRows, diffWhole) +
                      (outputs.annotated ? 4 * Pixels(left) : 0);
    plan.leastBytes = plan.wholeBytes;
    if (plan.wholeBytes <= budget) {
        return plan;
    }
    if (!bandsAllowed) {
        plan.fits = false;
        return plan;
    }
    // Held throughout: the files, the mask, the pictures read whole and the
    // outputs made whole; then, for each row of a band, the two pictures'
    // rows (in the band compared and those read ahead) and the difference
    // picture's.
    const uint64_t held = left.heldBytes + right.heldBytes + maskBytes +
                          (left.inBands ? 0 : 4 * Pixels(left)) + (right.inBands ? 0 : 4 * Pixels(right)) +
                          diffWhole + annotatedWhole;
    const uint64_t pictureRow = 4 * static_cast<uint64_t>(left.width + right.width);
    const uint64_t perRow =
        pictureRow * (1 + static_cast<uint64_t>(std::max(bandsAhead, 0))) + (outputs.diff ? width + 1 : 0);
    const uint64_t around = 2 * static_cast<uint64_t>(kAntiAliasReach);
    plan.leastBytes = held + perRow + pictureRow * around;
    if (plan.leastBytes > budget) {
        plan.fits = false;
        return plan;
    }
    plan.banded = true;
    plan.bandRows = static_cast<int32_t>(
        std::min<uint64_t>((budget - held - pictureRow * around) / perRow, kMaxBandRows));
    return plan;
}
