// One line of a label's tip: a name, a value and its kind (-1 a header line
// of the name alone, anything else a two-column line).
#pragma once

#include <string>
#include <vector>

struct TipItem {
    std::string strName;
    std::string strValue;
    int nKind = 0;
};

using TipItemList = std::vector<TipItem>;
