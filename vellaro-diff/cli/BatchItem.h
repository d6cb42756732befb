// One pair of a batch as its JSON line and the report see it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "vellaro-diff/api/vellaro_diff.h"

enum class PairStatus { kSame, kDifferent, kOnlyLeft, kOnlyRight, kTrouble };

inline const char* PairStatusName(PairStatus status)
{
    switch (status) {
    case PairStatus::kSame:
        return "same";
    case PairStatus::kDifferent:
        return "different";
    case PairStatus::kOnlyLeft:
        return "only-left";
    case PairStatus::kOnlyRight:
        return "only-right";
    default:
        return "trouble";
    }
}

struct BatchItem {
    std::string name;  // relative path, with '/' between folders
    PairStatus status = PairStatus::kSame;
    std::string problem;                // for kTrouble: which file and what is wrong
    int troubleKind = VD_TROUBLE_NONE;  // for kTrouble: VD_TROUBLE_*
    const vd_result* result = nullptr;  // for kSame and kDifferent
    // The report's copies of the two pictures and what it drew, under pictures/.
    std::string leftFile;
    std::string rightFile;
    std::string annotatedFile;
    std::string diffFile;
};

// How many pairs have each status.
class PairCounts {
public:
    explicit PairCounts(const std::vector<BatchItem>& items)
    {
        for (const BatchItem& item : items) {
            ++m_counts[static_cast<int>(item.status)];
        }
    }
    size_t Of(PairStatus status) const { return m_counts[static_cast<int>(status)]; }

private:
    size_t m_counts[static_cast<int>(PairStatus::kTrouble) + 1] = {};
};
