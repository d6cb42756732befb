// The assistant end to end under Wine: the program and the practice board run
// as their own processes; the test watches and drives them like a player.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/DifferenceMarks.h"
#include "analysis/DifferenceRegions.h"
#include "analysis/PictureExtraction.h"
#include "app/Resource.h"
#include "app/WebLinks.h"
#include "analysis/CompositeBlend.h"
#include "practice/PracticeScene.h"
#include "tests/win/AssistantFixture.h"
#include "tests/win/CompositeCheck.h"
#include "tests/win/DesktopDriver.h"
#include "tests/win/ProcessProbe.h"

using namespace desktop;
using e2e::BoardOrigin;
using e2e::CountOccurrences;
using e2e::ReadClicks;

namespace {

class Assistant : public e2e::Assistant {
protected:
    // One click (`presses` 1) or a double click (2) at a point of the overlay
    // of a hint pass: each press reaches the board at the same point of the
    // right picture, and the pointer comes back to the point clicked.
    // The click is the player's input. The double click is posted to the
    // overlay as its thread reads one (down, up, double click, up): sent as
    // input, the second press could come while the overlay is passing the
    // first on and take the pointer back from the right picture, since the
    // presses it passes on carry no position.
    void ExpectClicksPassedOn(int presses)
    {
        HWND board = StartBoardAndAssistant();
        PressKey(VK_F3);
        HWND overlay = WaitForOverlay();
        ASSERT_NE(overlay, nullptr);
        const RECT o = WindowRect(overlay);
        const RECT b = WindowRect(board);
        const POINT at{o.left + 50, o.top + 40};
        RestPointerAt(at);
        if (presses == 2) {
            const LPARAM client = MAKELPARAM(at.x - o.left, at.y - o.top);
            for (UINT message : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}) {
                ::PostMessageA(overlay, message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON, client);
            }
        } else {
            Click(at.x, at.y);
        }
        ASSERT_TRUE(WaitFor([&] { return ReadClicks(m_clickLog).size() == static_cast<size_t>(presses); }))
            << ReadClicks(m_clickLog).size() << " of " << presses << " clicks reached the board";
        for (const POINT& p : ReadClicks(m_clickLog)) {
            EXPECT_EQ(p.x, b.left + 10 + 381 + 12 + 50);
            EXPECT_EQ(p.y, b.bottom - 286 - 128 + 40);
        }
        EXPECT_TRUE(WaitFor([&] { return CursorPos().x == at.x && CursorPos().y == at.y; }));
    }
};

const PictureLayout& L = kGameLayout;

// ---- the shell -------------------------------------------------------------

TEST_F(Assistant, StandsTopmostBesideTheBoardAndFollowsIt)
{
    HWND board = StartBoard("20,30,800,600");
    HWND main = StartAssistant();
    const RECT first = WindowRect(main);
    const int width = first.right - first.left;
    const int height = first.bottom - first.top;
    EXPECT_TRUE(WaitFor([&] {
        const RECT r = WindowRect(main);
        return r.left == 825 && r.top == 35;
    })) << WindowRect(main).left
        << "," << WindowRect(main).top;
    EXPECT_TRUE(::GetWindowLongA(main, GWL_EXSTYLE) & WS_EX_TOPMOST);

    ::MoveWindow(board, 40, 70, 800, 600, TRUE);
    EXPECT_TRUE(WaitFor([&] {
        const RECT r = WindowRect(main);
        return r.left == 845 && r.top == 75;
    }));
    const RECT moved = WindowRect(main);
    EXPECT_EQ(moved.right - moved.left, width);
    EXPECT_EQ(moved.bottom - moved.top, height);
}

TEST_F(Assistant, CaptionReportsSearchingAndWatching)
{
    HWND main = StartAssistant();
    // The caption is never empty, so an empty answer is a question not yet
    // answered: on a loaded machine the program, just shown, can take more
    // than the 2 s one question waits. Its name stays for its first ten
    // timer ticks, and a question sent to it is answered before a tick.
    std::string first;
    EXPECT_TRUE(WaitFor([&] { return !(first = WindowText(main)).empty(); }, 10000));
    EXPECT_EQ(first, "Vellarov1.3");  // the first second shows the program's name
    EXPECT_TRUE(WaitFor([&] { return WindowText(main).rfind("未探测到Morvenna游戏", 0) == 0; }, 4000));

    StartBoard("20,30,800,600");
    EXPECT_TRUE(WaitFor([&] { return WindowText(main).rfind("Vellaro启动监视中", 0) == 0; }, 4000));

    m_board.Stop();
    EXPECT_TRUE(WaitFor([&] { return WindowText(main).rfind("未探测到Morvenna游戏", 0) == 0; }, 4000));
}

TEST_F(Assistant, AnalyzeWithoutAGameSaysSo)
{
    StartAssistant();
    PressKey(VK_F3);
    HWND box = WaitForMessageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(MessageBoxText(box), "还没启动 Morvenna 游戏!");
    EXPECT_EQ(WindowText(box), "Vellaro");
    Answer(box, IDOK);
}

TEST_F(Assistant, SelbrinVariantIsReportedEveryTime)
{
    StartBoard("20,30,800,601");
    HWND main = StartAssistant();
    for (int round = 0; round < 2; ++round) {
        PressKey(VK_F3);
        HWND box = WaitForMessageBox();
        ASSERT_NE(box, nullptr) << round;
        EXPECT_EQ(MessageBoxText(box), "不支持 Selbrin ，请进入Morvenna!") << round;
        Answer(box, IDOK);
        // The message forgets the window; the next search finds it again. A
        // new caption once the box is gone shows that a search has run.
        ASSERT_TRUE(WaitFor([&] { return !::IsWindow(box); })) << round;
        const std::string caption = WindowText(main);
        EXPECT_TRUE(WaitFor([&] { return WindowText(main) != caption; })) << round;
    }
}

TEST_F(Assistant, KeysThatDoNothing)
{
    HWND main = StartAssistant();
    ::SetForegroundWindow(main);
    WaitFor([&] { return ::GetForegroundWindow() == main; }, 2000);

    PressKey(VK_F4);  // no overlay yet
    PressKey(VK_ESCAPE);
    PressKeys({VK_MENU, VK_F4});
    Settle(400);
    EXPECT_TRUE(m_assistant.Running());
    EXPECT_EQ(FindMessageBox(m_assistant.Id(), main), nullptr);
    EXPECT_EQ(ButtonText(IDC_HIDE), "隐藏 F4");
}

TEST_F(Assistant, ExitAsksAndOpensTheHelpPage)
{
    HWND main = StartAssistant();
    const std::string urls = OpenedUrlLog();
    ASSERT_FALSE(urls.empty()) << "run under ./run.sh test";
    EXPECT_TRUE(WaitFor([&] { return CountOccurrences(ReadTextFile(urls), kHelpPageUrl) >= 1; }));
    const int atStart = CountOccurrences(ReadTextFile(urls), std::string(kHelpPageUrl) + "\n");

    ::PostMessageA(main, WM_SYSCOMMAND, SC_CLOSE, 0);
    HWND box = WaitForMessageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(MessageBoxText(box), "是否退出 Vellaro ？");
    Answer(box, IDNO);
    EXPECT_TRUE(m_assistant.Running());

    // Timer and hotkeys still work after "No".
    const std::string before = WindowText(main);
    EXPECT_TRUE(WaitFor([&] { return WindowText(main) != before; }, 3000));
    PressKey(VK_F3);
    box = WaitForMessageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(MessageBoxText(box), "还没启动 Morvenna 游戏!");
    Answer(box, IDOK);

    ::PostMessageA(main, WM_SYSCOMMAND, SC_CLOSE, 0);
    box = WaitForMessageBox();
    ASSERT_NE(box, nullptr);
    Answer(box, IDYES);
    EXPECT_TRUE(WaitFor([&] { return !m_assistant.Running(); }));
    EXPECT_TRUE(WaitFor([&] {
        return CountOccurrences(ReadTextFile(urls), std::string(kHelpPageUrl) + "\n") == atStart + 1;
    }));
}

TEST_F(Assistant, ModeLabelsAndRadiosSwitchTheMode)
{
    HWND main = StartAssistant();
    EXPECT_EQ(Check(IDC_RADIO_HINT), BST_CHECKED);
    EXPECT_EQ(Check(IDC_RADIO_AUTO), BST_UNCHECKED);

    auto clickItem = [&](int id) {
        const RECT r = WindowRect(::GetDlgItem(main, id));
        Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    };
    clickItem(IDC_LABEL_AUTO);
    EXPECT_TRUE(WaitFor(
        [&] { return Check(IDC_RADIO_AUTO) == BST_CHECKED && Check(IDC_RADIO_HINT) == BST_UNCHECKED; }));
    clickItem(IDC_LABEL_HINT);
    EXPECT_TRUE(WaitFor(
        [&] { return Check(IDC_RADIO_HINT) == BST_CHECKED && Check(IDC_RADIO_AUTO) == BST_UNCHECKED; }));
    clickItem(IDC_RADIO_AUTO);
    EXPECT_TRUE(WaitFor(
        [&] { return Check(IDC_RADIO_AUTO) == BST_CHECKED && Check(IDC_RADIO_HINT) == BST_UNCHECKED; }));
}

// ---- About box and links -------------------------------------------------------

TEST_F(Assistant, AboutBoxFromTheMenuAndTheButtonWithItsColors)
{
    HWND main = StartAssistant();
    const struct {
        int id;
        COLORREF color;
    } items[] = {{IDC_ABOUT_TITLE, RGB(43, 162, 222)},
                 {IDC_ABOUT_LINE1, RGB(201, 151, 136)},
                 {IDC_ABOUT_LINE2, RGB(231, 193, 60)},
                 {IDC_ABOUT_LINE3, RGB(86, 100, 162)}};
    std::vector<int> firstCounts;
    for (int round = 0; round < 2; ++round) {
        if (round == 0) {
            ::PostMessageA(main, WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
        } else {
            ::PostMessageA(main, WM_COMMAND, MAKEWPARAM(IDC_ABOUT, BN_CLICKED),
                           reinterpret_cast<LPARAM>(::GetDlgItem(main, IDC_ABOUT)));
        }
        HWND about = nullptr;
        ASSERT_TRUE(WaitFor([&] {
            return (about = FirstWindowOf(m_assistant.Id(), "#32770", "关于 Vellarov1.3")) != nullptr;
        }));
        EXPECT_EQ(::GetWindow(about, GW_OWNER), main);
        EXPECT_EQ(WindowText(::GetDlgItem(about, IDC_ABOUT_TITLE)), "Vellaro 1.3 自动版");
        // The box's first paint: every item shows its colour and two readings agree.
        std::vector<int> counts;
        std::vector<int> earlier;
        EXPECT_TRUE(WaitFor([&] {
            counts.clear();
            for (const auto& item : items) {
                counts.push_back(CaptureScreen(WindowRect(::GetDlgItem(about, item.id))).Count(item.color));
            }
            const bool painted =
                counts == earlier && std::all_of(counts.begin(), counts.end(), [](int n) { return n > 5; });
            earlier = counts;
            return painted;
        })) << "the About box's items in their colours";
        for (size_t i = 0; i < counts.size(); ++i) {
            EXPECT_GT(counts[i], 5) << "item " << items[i].id;
        }
        // The OK button keeps the default colours.
        const ScreenImage ok = CaptureScreen(WindowRect(::GetDlgItem(about, IDOK)));
        for (const auto& item : items) {
            EXPECT_EQ(ok.Count(item.color), 0);
        }
        if (round == 0) {
            firstCounts = counts;
            // The hotkeys still work while the box is open.
            PressKey(VK_F3);
            HWND box = nullptr;
            ASSERT_TRUE(WaitFor([&] {
                for (HWND w : WindowsOf(m_assistant.Id(), "#32770")) {
                    if (w != main && w != about && ::GetDlgItem(w, 0xFFFF) != nullptr) {
                        box = w;
                        return true;
                    }
                }
                return false;
            }));
            EXPECT_EQ(MessageBoxText(box), "还没启动 Morvenna 游戏!");
            Answer(box, IDOK);
        } else {
            EXPECT_EQ(counts, firstCounts);
        }
        ::SendMessageA(::GetDlgItem(about, IDOK), BM_CLICK, 0, 0);
        EXPECT_TRUE(WaitFor([&] { return !::IsWindow(about); }));
    }
}

TEST_F(Assistant, LinksAndDownloadButtonsOpenTheirPagesOnly)
{
    HWND main = StartAssistant();
    const std::string urls = OpenedUrlLog();
    ASSERT_FALSE(urls.empty()) << "run under ./run.sh test";
    ASSERT_TRUE(WaitFor([&] { return CountOccurrences(ReadTextFile(urls), kHelpPageUrl) >= 1; }));
    auto clickItem = [&](int id) {
        const RECT r = WindowRect(::GetDlgItem(main, id));
        Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    };
    const struct {
        int id;
        const char* url;
        bool button;
    } links[] = {{IDC_LINK_HELP, kHelpLinkUrl, false},
                 {IDC_LINK_BLOG, kBlogHomeUrl, false},
                 {IDC_DOWNLOAD_DUNMARROW, kDunmarrowDownloadUrl, true},
                 {IDC_DOWNLOAD_KESTILE, kKestileDownloadUrl, true}};
    for (const auto& link : links) {
        const int before = CountOccurrences(ReadTextFile(urls), std::string(link.url) + "\n");
        if (link.button) {
            ::SendMessageA(::GetDlgItem(main, link.id), BM_CLICK, 0, 0);
        } else {
            clickItem(link.id);
        }
        EXPECT_TRUE(WaitFor([&] {
            return CountOccurrences(ReadTextFile(urls), std::string(link.url) + "\n") == before + 1;
        })) << link.url;
    }
    const std::string before = ReadTextFile(urls);
    for (int id : {IDC_TIP_ANALYSE, IDC_TIP_HIDE, IDC_TIP_EXIT}) {
        clickItem(id);
    }
    Settle(500);
    EXPECT_EQ(ReadTextFile(urls), before);
}

// ---- the analyse command -----------------------------------------------------

TEST_F(Assistant, HintPassShowsTheCompositeExactlyOverTheLeftPicture)
{
    HWND board = StartBoardAndAssistant();
    const ScreenImage expected = ExpectedComposite(WindowRect(board));

    MoveCursor(1200, 900);
    ASSERT_TRUE(WaitFor([] { return CursorPos().x == 1200; }));
    PressKey(VK_F3);
    HWND overlay = WaitForOverlay();
    ASSERT_NE(overlay, nullptr);
    const RECT b = WindowRect(board);
    const RECT o = WindowRect(overlay);
    EXPECT_EQ(o.left, b.left + 10);
    EXPECT_EQ(o.top, b.bottom - 286 - 128);
    EXPECT_EQ(o.right - o.left, 381);
    EXPECT_EQ(o.bottom - o.top, 286);
    EXPECT_TRUE(::GetWindowLongA(overlay, GWL_EXSTYLE) & WS_EX_TOPMOST);

    ScreenImage shown;
    int worst = 0;
    WaitFor([&] {
        shown = CaptureScreen(o);
        worst = LargestChannelDifference(shown, expected);
        return worst <= 1;
    });
    EXPECT_LE(worst, 1) << "largest channel difference between the overlay and the expected composite";
    std::printf("overlay against the expected composite: largest channel difference %d\n", worst);
    // In hint mode the cursor stays where the player had it.
    EXPECT_EQ(CursorPos().x, 1200);
    EXPECT_EQ(CursorPos().y, 900);
    EXPECT_TRUE(ReadClicks(m_clickLog).empty());
}

TEST_F(Assistant, ClickOnTheOverlayReachesTheRightPicture)
{
    ExpectClicksPassedOn(1);
}

// The second press of a double click comes to the overlay as a double click
// message; it is a click of the player's all the same and reaches the game.
TEST_F(Assistant, DoubleClickOnTheOverlayPassesBothClicksOn)
{
    ExpectClicksPassedOn(2);
}

// Under Wine the process whose window lay under the pointer reports each
// warp back to the server as a move of its own, at its own pace, and the
// pointer goes where that report says. On a loaded machine the board can
// report the warp of one click after the program has warped for the next,
// and the press then lands on the point before: in the emulated guest the third
// click came down on the second's point (630, 281 for 727, 420). The program
// clicks as the game expects (a warp, then a press where the pointer is), so
// the test knows that mark alone, each press that missed coming down on the
// point warped to just before, and then runs the pass again on a new board.
bool OnlyLateWarpReports(const std::vector<POINT>& clicks, const std::vector<POINT>& targets, POINT parking)
{
    bool missed = false;
    for (size_t i = 0; i < clicks.size() && i < targets.size(); ++i) {
        const POINT before = i == 0 ? parking : targets[i - 1];
        if (clicks[i].x == targets[i].x && clicks[i].y == targets[i].y) {
            continue;
        }
        if (clicks[i].x != before.x || clicks[i].y != before.y) {
            return false;
        }
        missed = true;
    }
    return missed && clicks.size() == targets.size();
}

TEST_F(Assistant, AutomaticPassClicksTheFiveLargestOnTheRightPicture)
{
    const POINT at = BoardOrigin();
    HWND board = StartBoardAndAssistant("--scene 0");
    ::SendMessageA(::GetDlgItem(m_main, IDC_RADIO_AUTO), BM_CLICK, 0, 0);
    ASSERT_EQ(Check(IDC_RADIO_AUTO), BST_CHECKED);

    const RECT b = WindowRect(board);
    const Scene scene = MakeScene(0);
    // Solid left-brighter blocks of at least 2 x 2 keep their box; order by area.
    RegionList expected;
    for (const SceneDifference& d : scene.differences) {
        if (d.kind == DifferenceKind::kLeftBrighter && d.w >= 2 && d.h >= 2 && d.w * d.h >= 16) {
            expected.push_back({d.x, d.y, d.x + d.w - 1, d.y + d.h - 1, (d.w - 1) * (d.h - 1)});
        }
    }
    SortRegions(expected);
    ASSERT_GE(expected.size(), 6u);
    std::vector<POINT> targets;
    for (size_t i = 0; i < 5; ++i) {
        const PixelPoint target = RegionClickPoint(expected[i], {b.left, b.top, b.right, b.bottom}, L);
        targets.push_back(POINT{target.x + 393, target.y});
    }
    const POINT parking{b.left + 5, b.bottom - 64};

    std::vector<POINT> clicks;
    for (int pass = 1;; ++pass) {
        PressKey(VK_F3);
        ASSERT_TRUE(WaitFor([&] { return ReadClicks(m_clickLog).size() >= 5; }, 8000));
        Settle(600);  // a sixth click would have come by now
        clicks = ReadClicks(m_clickLog);
        if (pass == 3 || !OnlyLateWarpReports(clicks, targets, parking)) {
            break;
        }
        std::printf("pass %d: a press came down on the point warped to before it; again on a new board\n",
                    pass);
        m_board.Stop();
        ASSERT_TRUE(WaitFor([&] { return WindowText(m_main).rfind("未探测到Morvenna游戏", 0) == 0; }));
        StartBoard(std::to_string(at.x) + "," + std::to_string(at.y) + ",800,600", "--scene 0");
        ASSERT_TRUE(WaitFor([&] { return WindowText(m_main).rfind("Vellaro启动监视中", 0) == 0; }));
    }
    ASSERT_EQ(clicks.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(clicks[i].x, targets[i].x) << i;
        EXPECT_EQ(clicks[i].y, targets[i].y) << i;
    }
    // The cursor rests at the parking point: left margin, band below the pictures.
    EXPECT_TRUE(WaitFor([&] { return CursorPos().x == parking.x && CursorPos().y == parking.y; }));
}

TEST_F(Assistant, F4HidesAndShowsTheSameOverlay)
{
    StartBoardAndAssistant();
    PressKey(VK_F3);
    HWND overlay = WaitForOverlay();
    ASSERT_NE(overlay, nullptr);
    PressKey(VK_F4);
    EXPECT_TRUE(WaitFor([&] { return !::IsWindowVisible(overlay); }));
    EXPECT_TRUE(WaitFor([&] { return ButtonText(IDC_HIDE) == "显示 F4"; }));
    PressKey(VK_F4);
    EXPECT_TRUE(WaitFor([&] { return ::IsWindowVisible(overlay); }));
    EXPECT_TRUE(WaitFor([&] { return ButtonText(IDC_HIDE) == "隐藏 F4"; }));
}

TEST_F(Assistant, OverlayFollowsAMovedBoardWithItsPicture)
{
    // Where the screen copy reads black (Wine's display DC on a desktop of two
    // monitors: tests/scripts/monitor-layout-test.sh says so), the test reads
    // black too and only the overlay's place can be checked.
    char unreadable[8] = {};
    const bool readable =
        ::GetEnvironmentVariableA("VELLARO_SCREEN_UNREADABLE", unreadable, sizeof(unreadable)) == 0;
    HWND board = StartBoardAndAssistant();
    const ScreenImage expected = ExpectedComposite(WindowRect(board));
    PressKey(VK_F3);
    HWND overlay = WaitForOverlay();
    ASSERT_NE(overlay, nullptr);
    // The overlay's first paint: it shows the composite.
    ScreenImage before;
    if (readable) {
        ASSERT_TRUE(WaitFor([&] {
            before = CaptureScreen(WindowRect(overlay));
            return LargestChannelDifference(before, expected) <= 1;
        })) << "the overlay shows the composite before the board moves";
    }

    const RECT was = WindowRect(board);
    ::MoveWindow(board, was.left + 40, was.top + 20, 800, 600, TRUE);
    ASSERT_TRUE(WaitFor([&] {
        const RECT o = WindowRect(overlay);
        return o.left == was.left + 40 + 10 && o.top == was.top + 20 + 600 - 414;
    }));
    ScreenImage after;
    EXPECT_TRUE(!readable || WaitFor([&] {
        after = CaptureScreen(WindowRect(overlay));
        return after.bgr == before.bgr;
    })) << "after the move the overlay shows another picture: largest channel difference "
        << LargestChannelDifference(after, before);
}

// The program tells how many analyse commands it has taken up and how many
// passes are running, so that a watcher knows when the passes it asked for
// are through however long they wait in the queue: a pass counts as running
// through its automatic clicks, and commands that queued up (three F3 at
// once) are each counted once they are through.
TEST_F(Assistant, TellsTheCommandsTakenUpAndThePassesRunning)
{
    StartBoardAndAssistant("--scene 0");
    ProcessProbe probe(m_assistant.Id());
    int64_t taken = -1;
    int64_t running = -1;
    ASSERT_TRUE(probe.ReadPasses(&taken, &running));
    ASSERT_GE(taken, 0) << "the program exports its counts";
    EXPECT_EQ(running, 0);
    const int64_t before = taken;

    ::SendMessageA(::GetDlgItem(m_main, IDC_RADIO_AUTO), BM_CLICK, 0, 0);
    PressKey(VK_F3);
    EXPECT_TRUE(WaitFor([&] { return probe.ReadPasses(&taken, &running) && running == 1; }, 8000))
        << "an automatic pass is seen running while it clicks";
    EXPECT_EQ(taken, before + 1);
    ASSERT_TRUE(WaitFor([&] { return ReadClicks(m_clickLog).size() >= 5; }, 8000));
    EXPECT_TRUE(WaitFor([&] { return probe.ReadPasses(&taken, &running) && running == 0; }, 8000));
    EXPECT_EQ(taken, before + 1);

    ::SendMessageA(::GetDlgItem(m_main, IDC_RADIO_HINT), BM_CLICK, 0, 0);
    PressKey(VK_F3);
    PressKey(VK_F3);
    PressKey(VK_F3);
    EXPECT_TRUE(WaitFor(
        [&] { return probe.ReadPasses(&taken, &running) && taken == before + 4 && running == 0; }, 8000))
        << "taken up " << taken - before << ", running " << running;
}

// The assistant's counts once it is at rest: no pass running by its own
// count, then two readings 300 ms apart agree. Right after a pass Wine may
// still hold a window's update region or a painting DC for a moment. Read
// from outside: a probe thread started in a program at work can leave it
// deadlocked. False when the probe cannot read. The GDI objects are then the
// fewest seen over nine more readings 130 ms apart (another point of the
// caption's 200 ms animation each time), past any repaint of Wine's.
bool ReadAtRest(ProcessProbe& probe, ProbeCounts* counts)
{
    int64_t taken = 0;
    int64_t running = -1;
    if (!WaitFor([&] { return probe.ReadPasses(&taken, &running) && running == 0; })) {
        return false;
    }
    ProbeCounts earlier;
    if (!probe.ReadFromOutside(&earlier)) {
        return false;
    }
    for (int i = 0; i < 20; ++i) {
        Settle(300);
        if (!probe.ReadFromOutside(counts)) {
            return false;
        }
        if (counts->gdiObjects == earlier.gdiObjects && counts->userObjects == earlier.userObjects &&
            counts->liveHolders == earlier.liveHolders) {
            break;
        }
        earlier = *counts;
    }
    // Past 20 readings it never came to rest: the comparison shows the
    // counts as they then are.
    return probe.KeepFewestGdiObjects(counts);
}

// Twenty passes leave the assistant's GDI objects, its windows and the
// handles in its own holders where they were after the first pass: nothing
// a pass makes outlives the next one, in the program as it is shipped too.
TEST_F(Assistant, TwentyPassesLeaveTheCountsWhereTheyWere)
{
    StartBoardAndAssistant();
    PressKey(VK_F3);
    HWND overlay = WaitForOverlay();
    ASSERT_NE(overlay, nullptr);
    ProcessProbe probe(m_assistant.Id());
    ProbeCounts first;
    ASSERT_TRUE(ReadAtRest(probe, &first));
    for (int pass = 0; pass < 20; ++pass) {
        PressKey(VK_F3);
        ASSERT_TRUE(WaitFor([&] {
            HWND now = Overlay();
            return now != nullptr && now != overlay && ::IsWindowVisible(now);
        })) << "pass "
            << pass + 1 << " brought no new overlay";
        overlay = Overlay();
    }
    ProbeCounts last;
    ASSERT_TRUE(ReadAtRest(probe, &last));
    EXPECT_EQ(last.gdiObjects, first.gdiObjects);
    for (int type = 0; type < 128; ++type) {
        EXPECT_EQ(last.gdiByType[type], first.gdiByType[type]) << "GDI objects of type " << type;
    }
    EXPECT_EQ(last.userObjects, first.userObjects);
    EXPECT_NE(first.liveHolders, -1) << "the program tells its holders' count";
    EXPECT_EQ(last.liveHolders, first.liveHolders);
    EXPECT_EQ(last.newBytes, first.newBytes) << "bytes the program's C++ code holds (-1: not counted)";
    std::printf(
        "after the first pass and 20 more: GDI objects %lld, %lld; windows %lld, %lld; holders %lld, %lld; "
        "C++ bytes %lld, %lld\n",
        static_cast<long long>(first.gdiObjects), static_cast<long long>(last.gdiObjects),
        static_cast<long long>(first.userObjects), static_cast<long long>(last.userObjects),
        static_cast<long long>(first.liveHolders), static_cast<long long>(last.liveHolders),
        static_cast<long long>(first.newBytes), static_cast<long long>(last.newBytes));
}

}  // namespace
