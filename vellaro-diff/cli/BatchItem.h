// One pair of a batch as its JSON line and the report see it.
#pragma once

#include <string>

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
    const vd_result* result = nullptr;  // for kSame and kDifferent
    // The report's copies of the two pictures and what it drew, under pictures/.
    std::string leftFile;
    std::string rightFile;
    std::string annotatedFile;
    std::string diffFile;
};
