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
    std::string name;   // relative path, with '/' between folders
    size_t number = 0;  // from 1, its place among every pair of the two folders (a shard's too)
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

// The folders a batch compares (LEFT the expected pictures, RIGHT the
// actual ones) and where --out puts the difference pictures ("" for none).
struct BatchFolders {
    std::string left;
    std::string right;
    std::string out;
};

// Which share of the pairs a run takes: every `count`-th of the sorted
// names, from the `index`-th on (1 to count); count 0 for all of them.
struct Shard {
    int index = 0;
    int count = 0;
    bool Given() const { return count > 0; }
    bool Takes(size_t number) const
    {
        return !Given() || (number - 1) % count == static_cast<size_t>(index - 1);
    }
};

// A file name's extension ("" when it has none), small letters only; a
// name that starts with a dot is no extension.
inline std::string LowerExtension(const std::string& name)
{
    const size_t slash = name.find_last_of('/');
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || dot <= start) {
        return "";
    }
    std::string extension = name.substr(dot);
    for (char& c : extension) {
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return extension;
}

// The difference picture's name under --out: the pair's own, as PNG.
inline std::string DiffPictureName(const std::string& name)
{
    return LowerExtension(name) == ".png" ? name : name + ".png";
}

// The names of a differing pair's pictures in the report's pictures/
// folder, by its number: the same in a shard's report as in the whole one.
inline void NameReportPictures(const std::string& extension, BatchItem* item)
{
    const std::string number = std::to_string(item->number);
    const std::string prefix = std::string(number.size() < 4 ? 4 - number.size() : 0, '0') + number + "-";
    item->leftFile = prefix + "left" + extension;
    item->rightFile = prefix + "right" + extension;
    item->annotatedFile = prefix + "annotated.png";
    item->diffFile = prefix + "diff.png";
}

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
