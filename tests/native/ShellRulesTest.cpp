/*
 * Checks the shell's pure rules. One sorts a top-level window into the game, the variant, or
 * neither. Another places a window beside the game, and the last picks the status caption for each
 * timer tick. Game builds a window that passes every visibility, caption and class check, so each
 * case changes one field or the rectangle. StatusCaption takes the tick by pointer, and the tests
 * check both when it leaves the count alone and when it wraps it to 0.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/GameWindowMatch.h"
#include "app/StatusCaption.h"

namespace {

// Rectangles are left, top, right, bottom, so {0, 10, 800, 610} is 800 wide and 600 high.
TopLevelWindowInfo Game(PixelRect rect)
{
    TopLevelWindowInfo w;
    w.visible = true;
    w.caption = "Morvenna";
    w.className = "#32770";
    w.rect = rect;
    return w;
}

struct MatchCase {
    const char* name;
    TopLevelWindowInfo window;
    WindowMatch expected;
};

TEST(GameWindowMatch, TheRuleAndItsEdges)
{
    // Each variant below differs from the 800 x 600 game window in a single field.
    TopLevelWindowInfo hidden = Game({0, 10, 800, 610});
    hidden.visible = false;
    TopLevelWindowInfo owned = Game({0, 10, 800, 610});
    owned.hasOwner = true;
    TopLevelWindowInfo extra = Game({0, 10, 800, 610});
    // The caption must match exactly: a trailing space or other letter case is not the game.
    extra.caption = "Morvenna ";
    TopLevelWindowInfo lower = Game({0, 10, 800, 610});
    lower.caption = "morvenna";
    TopLevelWindowInfo otherClass = Game({0, 10, 800, 610});
    otherClass.className = "#32771";
    // A monitor above the primary one has negative coordinates throughout.
    TopLevelWindowInfo aboveOnMonitor = Game({20, -994, 820, -394});
    aboveOnMonitor.onMonitor = true;
    // A 160 x 28 window at -32000 lies wholly above the top edge and has no monitor flag set.
    TopLevelWindowInfo minimisedOnNoMonitor = Game({-32000, -32000, -31840, -31972});
    TopLevelWindowInfo tallOnMonitor = Game({20, -994, 820, -393});
    tallOnMonitor.onMonitor = true;

    // Height 601 gives the variant wherever the window is, yet 600, 101 and 500 high all give the
    // game; a zero-height window at 0 is the variant. A window wholly above the top edge is the
    // game only when onMonitor is set.
    const MatchCase cases[] = {
        {"600 high is the game", Game({0, 10, 800, 610}), WindowMatch::kGame},
        {"601 high is the variant", Game({0, 10, 800, 611}), WindowMatch::kSelbrin},
        {"minimised (far above) is the variant", Game({-32000, -32000, -31840, -31972}),
         WindowMatch::kSelbrin},
        {"top and bottom at 0", Game({0, 0, 800, 0}), WindowMatch::kSelbrin},
        {"reaching above the top edge is the game", Game({0, -100, 800, 1}), WindowMatch::kGame},
        {"top at 0, bottom 500", Game({0, 0, 800, 500}), WindowMatch::kGame},
        {"wholly above, on a monitor above the primary, is the game", aboveOnMonitor, WindowMatch::kGame},
        {"wholly above and on no monitor is the variant", minimisedOnNoMonitor, WindowMatch::kSelbrin},
        {"601 high on a monitor above is the variant", tallOnMonitor, WindowMatch::kSelbrin},
        {"hidden", hidden, WindowMatch::kNotGame},
        {"owned", owned, WindowMatch::kNotGame},
        {"extra character", extra, WindowMatch::kNotGame},
        {"other case", lower, WindowMatch::kNotGame},
        {"other class", otherClass, WindowMatch::kNotGame},
    };
    for (const MatchCase& c : cases) {
        // Each case's name goes into the failure message, so a mismatch says which edge broke.
        EXPECT_EQ(ClassifyTopLevelWindow(c.window), c.expected) << c.name;
    }
}

TEST(GameWindowMatch, PlacementBesideTheGame)
{
    // The game is 800 x 600 at (100, 50) and the window is 240 x 400. It keeps its size, its left
    // goes 5 past the game's right (905) and its top 5 below the game's top (55), giving 905..1145
    // by 55..455.
    const PixelRect placed = PlaceBesideGame({100, 50, 900, 650}, {400, 300, 640, 700});
    EXPECT_EQ(placed, (PixelRect{905, 55, 1145, 455}));
}

TEST(StatusCaption, OneCycleOfBothFamilies)
{
    struct Step {
        int tick;
        const char* watching;
        const char* searching;
    };
    // Ticks 0 and 10 show the program name; 1, 11 and 25 show nothing. From 12 on the text gains
    // one dot every four ticks, up to three at 24. The valid flag picks which family of text is
    // shown.
    const Step steps[] = {
        {0, "Vellarov1.3", "Vellarov1.3"},
        {1, nullptr, nullptr},
        {10, "Vellarov1.3", "Vellarov1.3"},
        {11, nullptr, nullptr},
        {12, "Vellaro启动监视中", "未探测到Morvenna游戏"},
        {14, "Vellaro启动监视中", "未探测到Morvenna游戏"},
        {16, "Vellaro启动监视中.", "未探测到Morvenna游戏."},
        {18, "Vellaro启动监视中.", "未探测到Morvenna游戏."},
        {20, "Vellaro启动监视中..", "未探测到Morvenna游戏.."},
        {22, "Vellaro启动监视中..", "未探测到Morvenna游戏.."},
        {24, "Vellaro启动监视中...", "未探测到Morvenna游戏..."},
        {25, nullptr, nullptr},
    };
    for (const Step& s : steps) {
        // Each tick is tried with the flag both true and false.
        for (bool valid : {true, false}) {
            int tick = s.tick;
            const char* caption = StatusCaption(&tick, valid);
            const char* expected = valid ? s.watching : s.searching;
            if (expected == nullptr) {
                EXPECT_EQ(caption, nullptr) << s.tick;
            } else {
                ASSERT_NE(caption, nullptr) << s.tick;
                EXPECT_STREQ(caption, expected) << s.tick;
            }
            // Within 0..25 the call leaves the counter as it was.
            EXPECT_EQ(tick, s.tick);
        }
    }
}

TEST(StatusCaption, CountWrapsAtTwentySix)
{
    // At 26 the caption is the three-dot text, and the counter is reset to 0.
    int tick = 26;
    EXPECT_STREQ(StatusCaption(&tick, true), "Vellaro启动监视中...");
    EXPECT_EQ(tick, 0);
    tick = 26;
    EXPECT_STREQ(StatusCaption(&tick, false), "未探测到Morvenna游戏...");
    EXPECT_EQ(tick, 0);

    // Driven like the timer: the counter runs 0..26 once, then 1..26.
    tick = 0;
    int programName = 0;
    // There are 79 calls: ticks 0..26, then 1..26 twice, because each reset to 0 is followed by
    // the loop's increment. Only the first cycle passes tick 0, so it counts one program-name
    // caption more than each later cycle.
    for (int i = 0; i < 26 * 3 + 1; ++i) {
        const char* c = StatusCaption(&tick, true);
        programName += c != nullptr && std::string(c) == "Vellarov1.3";
        ++tick;
    }
    EXPECT_EQ(tick, 1);  // 27 ticks in the first cycle, 26 in each later one
    EXPECT_EQ(programName, 6 + 5 + 5);
}

}  // namespace
