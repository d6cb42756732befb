/*
 * Picks the main dialog's caption for a tracking tick: the program name up to tick 10, then one of
 * four dotted status texts, chosen by whether the game window is valid.
 */
#include "app/StatusCaption.h"

namespace {

const char kProgramName[] = "Vellarov1.3";
const char* const kWatching[] = {"Vellaro启动监视中", "Vellaro启动监视中.", "Vellaro启动监视中..",
                                 "Vellaro启动监视中..."};
const char* const kSearching[] = {"未探测到Morvenna游戏", "未探测到Morvenna游戏.", "未探测到Morvenna游戏..",
                                  "未探测到Morvenna游戏..."};

}  // namespace

const char* StatusCaption(int* statusTick, bool gameWindowValid)
{
    const int tick = *statusTick;
    if (tick % 2 != 0) {
        return nullptr;
    }
    const char* const* family = gameWindowValid ? kWatching : kSearching;
    if (tick <= 10) {
        return kProgramName;
    }
    // With the counter reset here, the following counts fall in the name range again.
    if (tick >= 26) {
        *statusTick = 0;
        return family[3];
    }
    // 12-14 no dots, 16-18 one, 20-22 two, 24 three.
    return family[(tick - 12) / 4];
}
