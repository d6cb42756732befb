// The fault catalogue, end to end with the practice board: after each
// scenario the assistant is still running and answering, and it behaves as
// its rules say where they say something.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Resource.h"
#include "tests/win/AssistantFixture.h"
#include "tests/win/CompositeCheck.h"
#include "tests/win/DesktopDriver.h"

using namespace desktop;

namespace {

class Faults : public e2e::Assistant {
protected:
    // Still alive and answering: F3 without a game says so, with one it
    // shows an overlay.
    void ExpectResponsive()
    {
        ASSERT_TRUE(m_assistant.Running());
        DWORD_PTR answer = 0;
        EXPECT_NE(::SendMessageTimeoutA(m_main, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 3000, &answer), 0)
            << "the assistant does not answer";
    }

    void SelectAutomatic()
    {
        ::SendMessageA(::GetDlgItem(m_main, IDC_RADIO_AUTO), BM_CLICK, 0, 0);
        ASSERT_EQ(Check(IDC_RADIO_AUTO), BST_CHECKED);
    }

    size_t Clicks() { return desktop::ReadClicks(m_clickLog).size(); }

    // What the board logged and where the pointer is, for a failure's message.
    std::string ClicksAndPointer()
    {
        std::string text = "the board logged";
        for (const POINT& p : desktop::ReadClicks(m_clickLog)) {
            text += " (" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
        }
        const POINT at = CursorPos();
        return text + "; the pointer is at (" + std::to_string(at.x) + "," + std::to_string(at.y) + ")";
    }
};

TEST_F(Faults, BoardClosesDuringAnAutomaticPass)
{
    StartBoardAndAssistant();
    SelectAutomatic();
    PressKey(VK_F3);
    ASSERT_TRUE(WaitFor([&] { return Clicks() >= 1; }, 5000));
    m_board.Stop();
    // The pass finishes its clicks into nothing, the tick notices the game is
    // gone and the caption says so; the overlay stays where it was.
    EXPECT_TRUE(WaitFor([&] { return WindowText(m_main).rfind("未探测到Morvenna游戏", 0) == 0; }, 6000));
    ExpectResponsive();
    EXPECT_NE(Overlay(), nullptr);
    PressKey(VK_F3);
    HWND box = WaitForMessageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(MessageBoxText(box), "还没启动 Morvenna 游戏!");
    Answer(box, IDOK);
}

TEST_F(Faults, MinimizedBoardIsRefusedAndRestoredBoardWorks)
{
    HWND board = StartBoardAndAssistant();
    ::ShowWindow(board, SW_MINIMIZE);
    ASSERT_TRUE(WaitFor([&] { return ::IsIconic(board) != FALSE; }));
    Settle(300);
    PressKey(VK_F3);
    Settle(500);
    EXPECT_EQ(Overlay(), nullptr) << "a minimised game window is not analysed";
    EXPECT_EQ(FindMessageBox(m_assistant.Id(), m_main), nullptr);
    ExpectResponsive();

    ::ShowWindow(board, SW_RESTORE);
    ASSERT_TRUE(WaitFor([&] { return WindowRect(m_main).left == WindowRect(board).right + 5; }));
    PressKey(VK_F3);
    EXPECT_NE(WaitForOverlay(), nullptr);
}

TEST_F(Faults, BoardTooSmallForThePictures)
{
    StartBoard("20,30,700,500");
    StartAssistant();
    ASSERT_TRUE(WaitFor([&] { return WindowRect(m_main).left == 725; }));
    PressKey(VK_F3);
    Settle(500);
    EXPECT_EQ(Overlay(), nullptr);
    EXPECT_EQ(FindMessageBox(m_assistant.Id(), m_main), nullptr);
    ExpectResponsive();
}

TEST_F(Faults, BoardPartlyOffTheScreenOrLargerThanIt)
{
    for (const char* rect : {"-60,-40,800,600", "-10,20,1400,600"}) {
        HWND board = StartBoard(rect);
        StartAssistant();
        ASSERT_TRUE(WaitFor([&] { return WindowRect(m_main).left == WindowRect(board).right + 5; })) << rect;
        PressKey(VK_F3);
        HWND overlay = WaitForOverlay();
        ASSERT_NE(overlay, nullptr) << rect;
        const RECT b = WindowRect(board);
        EXPECT_EQ(WindowRect(overlay).left, b.left + 10) << rect;
        EXPECT_EQ(WindowRect(overlay).top, b.bottom - 414) << rect;
        ExpectResponsive();
        m_assistant.Stop();
        m_board.Stop();
    }
}

// A board whose edge reaches past the screen while both pictures are on it:
// the overlay shows the same composite as with the whole board in view (the
// screen copy takes the part on the screen, not nothing).
TEST_F(Faults, BoardWithAnEdgePastTheScreenKeepsItsComposite)
{
    HWND board = StartBoardAndAssistant();
    const ScreenImage expected = ExpectedComposite(WindowRect(board));
    ASSERT_FALSE(expected.bgr.empty());
    for (const POINT at : {POINT{490, 100}, POINT{100, -40}}) {
        if (Overlay() != nullptr) {
            // The last pass's overlay would stand over the left picture.
            ::SendMessageA(::GetDlgItem(m_main, IDC_HIDE), BM_CLICK, 0, 0);
            ASSERT_TRUE(WaitFor([&] { return !::IsWindowVisible(Overlay()); }));
        }
        ::SetWindowPos(board, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        // Moved and painted again: the screen shows the same pictures there.
        ASSERT_TRUE(WaitFor([&] {
            return WindowRect(board).left == at.x && WindowRect(board).top == at.y &&
                   LargestChannelDifference(ExpectedComposite(WindowRect(board)), expected) <= 1;
        })) << "the board at "
            << at.x << "," << at.y << " does not show its pictures";
        PressKey(VK_F3);
        HWND overlay = nullptr;
        ASSERT_TRUE(WaitFor([&] {
            overlay = Overlay();
            const RECT o = WindowRect(overlay);
            return overlay != nullptr && ::IsWindowVisible(overlay) && o.left == at.x + 10 &&
                   o.top == WindowRect(board).bottom - 414;
        })) << at.x
            << "," << at.y;
        int worst = 0;
        EXPECT_TRUE(WaitFor([&] {
            return (worst = LargestChannelDifference(CaptureScreen(WindowRect(overlay)), expected)) <= 1;
        })) << "largest channel difference "
            << worst << " with the board at " << at.x << "," << at.y;
    }
    ExpectResponsive();
}

TEST_F(Faults, F3AgainDuringAnAutomaticPass)
{
    StartBoardAndAssistant();
    SelectAutomatic();
    PressKey(VK_F3);
    ASSERT_TRUE(WaitFor([&] { return Clicks() >= 1; }, 5000));
    PressKey(VK_F3);  // a nested pass: five clicks of its own, then the rest of the outer ones
    ASSERT_TRUE(WaitFor([&] { return Clicks() >= 9; }, 10000)) << Clicks() << " clicks reached the board";
    Settle(700);
    EXPECT_LE(Clicks(), 10u);
    ExpectResponsive();
    EXPECT_NE(Overlay(), nullptr);
}

TEST_F(Faults, F3HeldDown)
{
    StartBoardAndAssistant();
    // Auto-repeat: several presses before the release.
    std::vector<INPUT> keys;
    for (int i = 0; i < 6; ++i) {
        INPUT in{};
        in.type = INPUT_KEYBOARD;
        in.ki.wVk = VK_F3;
        keys.push_back(in);
    }
    INPUT up{};
    up.type = INPUT_KEYBOARD;
    up.ki.wVk = VK_F3;
    up.ki.dwFlags = KEYEVENTF_KEYUP;
    keys.push_back(up);
    ::SendInput(static_cast<UINT>(keys.size()), keys.data(), sizeof(INPUT));
    HWND overlay = WaitForOverlay();
    ASSERT_NE(overlay, nullptr);
    // However many passes ran, one overlay remains and it is shown. Each pass
    // hides the overlay and makes a new one: the passes are through once the
    // same overlay has stood shown for a while (longer where the programs run
    // slower: the passes take longer there too).
    HWND last = nullptr;
    DWORD since = ::GetTickCount();
    EXPECT_TRUE(WaitFor(
        [&] {
            HWND now = Overlay();
            if (now != last) {
                last = now;
                since = ::GetTickCount();
            }
            return now != nullptr && ::IsWindowVisible(now) && ::GetTickCount() - since > Scaled(800);
        },
        10000))
        << "the passes did not end with an overlay shown";
    ExpectResponsive();
    EXPECT_TRUE(e2e::ReadClicks(m_clickLog).empty());
}

TEST_F(Faults, F4DuringTheClicksSendsTheRestToTheLeftPicture)
{
    HWND board = StartBoardAndAssistant();
    SelectAutomatic();
    PressKey(VK_F3);
    ASSERT_TRUE(WaitFor([&] { return Clicks() >= 1; }, 5000));
    PressKey(VK_F4);
    ASSERT_TRUE(WaitFor([&] { return Clicks() >= 5; }, 5000)) << ClicksAndPointer();
    Settle(500);
    const std::vector<POINT> clicks = e2e::ReadClicks(m_clickLog);
    const RECT b = WindowRect(board);
    const int leftPictureRight = b.left + 10 + 381;
    EXPECT_GE(clicks.front().x, leftPictureRight) << "the first click went through the overlay";
    EXPECT_LT(clicks.back().x, leftPictureRight) << "the last click fell on the left picture";
    EXPECT_EQ(ButtonText(IDC_HIDE), "显示 F4");
    ExpectResponsive();
}

TEST_F(Faults, AnotherProgramHoldsTheHotkeys)
{
    // This test process takes F3 and F4 first.
    HWND holder =
        ::CreateWindowExA(0, "STATIC", "holder", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_TRUE(::RegisterHotKey(holder, 1, 0, VK_F3));
    ASSERT_TRUE(::RegisterHotKey(holder, 2, 0, VK_F4));
    StartBoardAndAssistant();
    // The buttons still work.
    ::PostMessageA(m_main, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(m_main, IDOK)));
    HWND overlay = WaitForOverlay();
    ASSERT_NE(overlay, nullptr);
    ::SendMessageA(::GetDlgItem(m_main, IDC_HIDE), BM_CLICK, 0, 0);
    EXPECT_TRUE(WaitFor([&] { return !::IsWindowVisible(overlay); }));
    // F3 goes to its holder, not to the assistant.
    PressKey(VK_F3);
    Settle(400);
    EXPECT_FALSE(::IsWindowVisible(overlay));
    ::UnregisterHotKey(holder, 1);
    ::UnregisterHotKey(holder, 2);
    ::DestroyWindow(holder);
    ExpectResponsive();
}

}  // namespace

// A board made smaller than the layout after a pass: the overlay follows it
// to where the left picture would be (partly above the window), and a click
// on it goes to the mirrored point where the right picture would be. There
// the board takes it where it has its client area; on its caption it is a
// click on the caption. Nothing is lost and the assistant carries on.
// Only the first click's pointer is checked: the board answers a press on
// its caption with a move loop that confines the pointer, and when Wine lets
// go of that confinement the board's X11 driver may report the pointer where
// it was at the press, after the assistant has already put it back.
// The pointer rests over the overlay before the first click, with every
// program caught up on where it is (see RestPointerAt).
TEST_F(Faults, ClicksOnTheOverlayOfABoardMadeTooSmall)
{
    HWND board = StartBoardAndAssistant();
    PressKey(VK_F3);
    HWND overlay = WaitForOverlay();
    ASSERT_NE(overlay, nullptr);
    ::SetWindowPos(board, nullptr, 0, 0, 800, 340, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    const RECT game{20, 30, 820, 370};
    const RECT expected{
        game.left + kGameLayout.leftOffset, game.bottom - kGameLayout.bottomOffset - kGameLayout.height,
        game.left + kGameLayout.leftOffset + kGameLayout.width, game.bottom - kGameLayout.bottomOffset};
    ASSERT_TRUE(WaitFor([&] {
        const RECT at = WindowRect(overlay);
        return ::EqualRect(&at, &expected) != 0;
    })) << "the overlay follows the board";
    const int toRight = kGameLayout.width + kGameLayout.gap;
    // Mirrored into the board's client area: received there.
    POINT inside{expected.left + 100, game.top + 100};
    RestPointerAt(inside);
    Click(inside.x, inside.y);
    const POINT target{inside.x + toRight, inside.y};
    EXPECT_TRUE(WaitFor([&] {
        const std::vector<POINT> clicks = desktop::ReadClicks(m_clickLog);
        return !clicks.empty() && clicks.back().x == target.x && clicks.back().y == target.y;
    })) << "the click did not reach the board at the mirrored point; "
        << ClicksAndPointer();
    EXPECT_TRUE(WaitFor([&] { return CursorPos().x == inside.x && CursorPos().y == inside.y; }))
        << "the pointer is back over the overlay; " << ClicksAndPointer();
    // Mirrored onto the board's caption: a click on the caption, not logged.
    const size_t before = desktop::ReadClicks(m_clickLog).size();
    const POINT onCaption{expected.left + 100 + toRight, game.top + 5};
    EXPECT_EQ(::SendMessageA(board, WM_NCHITTEST, 0, MAKELPARAM(onCaption.x, onCaption.y)), HTCAPTION);
    Click(expected.left + 100, game.top + 5);
    Settle(500);
    EXPECT_EQ(desktop::ReadClicks(m_clickLog).size(), before);
    ExpectResponsive();
}
