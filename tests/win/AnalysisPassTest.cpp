// The analysis pass in-process: the main dialog and a practice board live in
// the test's own thread, so the state the pass leaves behind can be read
// directly (planes, overlay, cursor, clicks received).
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/AssistDlg.h"
#include "app/Resource.h"
#include "capture/PixelBuffer.h"
#include "framework/GdiHandles.h"
#include "overlay/OverlayWnd.h"
#include "practice/BoardDlg.h"
#include "tests/win/DesktopDriver.h"

using namespace desktop;

namespace {

// A thread message posted before a pass is still queued after it when the
// pass never pumped the thread's messages, which it does only in the waits
// after its automatic clicks.
constexpr UINT kMarker = WM_APP + 17;

void PostMarker()
{
    ::PostThreadMessageA(::GetCurrentThreadId(), kMarker, 0, 0);
}

bool TakeMarker()
{
    MSG msg;
    return ::PeekMessageA(&msg, reinterpret_cast<HWND>(-1), kMarker, kMarker, PM_REMOVE) != 0;
}

class AnalysisPass : public ::testing::Test {
protected:
    void StartBoard(const char* extra = "")
    {
        BoardOptions options;
        std::string problem;
        m_log = TempFile("pass-clicks.log");
        ASSERT_TRUE(ParseBoardOptions(std::string("--rect 20,30,800,600 ") + extra, &options, &problem));
        options.clickLog = m_log;
        m_board = std::make_unique<CBoardDlg>(options);
        ASSERT_TRUE(m_board->Create(nullptr));
        m_board->ShowWindow(SW_SHOWNORMAL);
        ::UpdateWindow(*m_board);
        Settle(50);
    }

    void StartAssistant()
    {
        m_dlg = std::make_unique<CAssistDlg>();
        ASSERT_TRUE(m_dlg->Create(nullptr));
        Settle(50);
        ASSERT_EQ(m_dlg->m_hGameWnd, static_cast<HWND>(*m_board));
    }

    void TearDown() override
    {
        if (m_dlg) {
            m_dlg->DestroyWindow();
            m_dlg.reset();
        }
        if (m_board) {
            m_board->DestroyWindow();
            m_board.reset();
        }
        PumpThreadMessages();
        // The overlay went with its owner and freed itself.
        EXPECT_EQ(COverlayWnd::LiveCount(), 0);
    }

    void ExpectNoPlanes()
    {
        EXPECT_EQ(m_dlg->m_pLeftPlane, nullptr);
        EXPECT_EQ(m_dlg->m_pRightPlane, nullptr);
    }

    POINT Parking() const
    {
        RECT b;
        ::GetWindowRect(*m_board, &b);
        return POINT{b.left + 5, b.bottom - 64};
    }

    std::unique_ptr<CBoardDlg> m_board;
    std::unique_ptr<CAssistDlg> m_dlg;
    std::string m_log;
};

TEST_F(AnalysisPass, HintPassLeavesAVisibleOverlayAndNoPlanes)
{
    StartBoard();
    StartAssistant();
    ::SetCursorPos(1100, 900);
    m_dlg->OnAnalyze();
    ExpectNoPlanes();
    ASSERT_NE(m_dlg->m_pOverlay, nullptr);
    EXPECT_TRUE(m_dlg->m_pOverlay->IsWindowVisible());
    EXPECT_EQ(COverlayWnd::LiveCount(), 1);
    POINT cursor;
    ::GetCursorPos(&cursor);
    EXPECT_EQ(cursor.x, 1100);
    EXPECT_EQ(cursor.y, 900);

    // A second pass replaces the overlay; the first one is gone and freed.
    HWND first = *m_dlg->m_pOverlay;
    m_dlg->OnAnalyze();
    ExpectNoPlanes();
    ASSERT_NE(m_dlg->m_pOverlay, nullptr);
    EXPECT_NE(static_cast<HWND>(*m_dlg->m_pOverlay), first);
    EXPECT_FALSE(::IsWindow(first));
    EXPECT_EQ(COverlayWnd::LiveCount(), 1);
    Settle(100);
    EXPECT_TRUE(ReadClicks(m_log).empty());
}

TEST_F(AnalysisPass, AutomaticPassClicksAndParksTheCursor)
{
    StartBoard();
    StartAssistant();
    m_dlg->SelectAutoMode();
    PostMarker();
    m_dlg->OnAnalyze();
    ExpectNoPlanes();
    EXPECT_EQ(ReadClicks(m_log).size(), 5u);
    EXPECT_FALSE(TakeMarker()) << "the waits after the clicks pump the thread's messages";
    POINT cursor;
    ::GetCursorPos(&cursor);
    EXPECT_EQ(cursor.x, Parking().x);
    EXPECT_EQ(cursor.y, Parking().y);
}

TEST_F(AnalysisPass, AutomaticPassWithoutDifferencesClicksNothing)
{
    StartBoard("--no-differences");
    StartAssistant();
    // A hint pass first, so that the automatic one replaces an overlay.
    m_dlg->OnAnalyze();
    m_dlg->SelectAutoMode();
    ::SetCursorPos(1100, 900);
    PostMarker();
    m_dlg->OnAnalyze();
    // No click, so none of the 300 ms waits after the clicks: the thread's
    // messages were not pumped.
    EXPECT_TRUE(TakeMarker());
    ExpectNoPlanes();
    Settle(100);
    EXPECT_TRUE(ReadClicks(m_log).empty());
    POINT cursor;
    ::GetCursorPos(&cursor);
    EXPECT_EQ(cursor.x, Parking().x);
    EXPECT_EQ(cursor.y, Parking().y);
    ASSERT_NE(m_dlg->m_pOverlay, nullptr);
    EXPECT_TRUE(m_dlg->m_pOverlay->IsWindowVisible());
}

// A window the pictures do not fit in, a minimised one and one that is gone
// are refused before anything is read: no planes, the overlay left as it was.
TEST_F(AnalysisPass, UnusableGameWindowsAreRefusedSafely)
{
    StartBoard();
    StartAssistant();
    m_dlg->OnAnalyze();
    ASSERT_NE(m_dlg->m_pOverlay, nullptr);
    COverlayWnd* overlay = m_dlg->m_pOverlay;

    struct Case {
        const char* name;
        int width;
        int height;
    };
    for (const Case& c : {Case{"one column short", 783, 600}, Case{"one row short", 800, 413}}) {
        ::MoveWindow(*m_board, 20, 30, c.width, c.height, TRUE);
        m_dlg->RunAnalysis();
        ExpectNoPlanes();
        EXPECT_EQ(m_dlg->m_pOverlay, overlay) << c.name;
        EXPECT_TRUE(overlay->IsWindowVisible()) << c.name;
    }
    ::MoveWindow(*m_board, 20, 30, 800, 600, TRUE);

    ::ShowWindow(*m_board, SW_MINIMIZE);
    Settle(50);
    m_dlg->RunAnalysis();
    ExpectNoPlanes();
    EXPECT_EQ(m_dlg->m_pOverlay, overlay);
    ::ShowWindow(*m_board, SW_RESTORE);

    m_board->DestroyWindow();
    m_dlg->RunAnalysis();
    ExpectNoPlanes();
    EXPECT_EQ(m_dlg->m_pOverlay, overlay);
    EXPECT_EQ(COverlayWnd::LiveCount(), 1);
}

// An F3 that arrives during the waits of an automatic pass runs a complete
// nested pass; the outer pass then finishes its own clicks.
TEST_F(AnalysisPass, NestedPassDuringTheClicks)
{
    StartBoard();
    StartAssistant();
    m_dlg->SelectAutoMode();
    ::PostMessageA(*m_dlg, WM_HOTKEY, IDHK_ANALYSE, MAKELPARAM(0, VK_F3));
    m_dlg->OnAnalyze();
    Settle(100);
    ExpectNoPlanes();
    // The nested pass clicks five times and the outer pass its last four; the
    // outer pass's first click was still queued for the overlay that the
    // nested pass replaced, so it may be lost with that window.
    const size_t clicks = ReadClicks(m_log).size();
    EXPECT_GE(clicks, 9u);
    EXPECT_LE(clicks, 10u);
    EXPECT_EQ(COverlayWnd::LiveCount(), 1);
    ASSERT_NE(m_dlg->m_pOverlay, nullptr);
    EXPECT_TRUE(m_dlg->m_pOverlay->IsWindowVisible());
}

// The tracking tick that finds the game gone frees planes left over and
// searches again; the overlay stays where it is.
TEST_F(AnalysisPass, TickFreesPlanesWhenTheGameGoes)
{
    StartBoard();
    StartAssistant();
    m_dlg->OnAnalyze();
    COverlayWnd* overlay = m_dlg->m_pOverlay;
    RECT before;
    ::GetWindowRect(*overlay, &before);
    m_dlg->m_pLeftPlane = new BYTE[PlaneSize(kGameLayout)];
    m_dlg->m_pRightPlane = new BYTE[PlaneSize(kGameLayout)];
    m_board->DestroyWindow();
    m_dlg->SendMessage(WM_TIMER, IDT_TRACK, 0);
    ExpectNoPlanes();
    EXPECT_EQ(m_dlg->m_hGameWnd, nullptr);
    Settle(120);  // the overlay's own timer runs and finds nothing to follow
    RECT after;
    ::GetWindowRect(*overlay, &after);
    EXPECT_TRUE(::EqualRect(&before, &after));
    EXPECT_EQ(m_dlg->m_pOverlay, overlay);
}

TEST_F(AnalysisPass, ManyPassesKeepResourceCountsFlat)
{
    StartBoard();
    StartAssistant();
    m_dlg->OnAnalyze();
    Settle(20);
    const long holders = gdi::LiveHandleCount();
    const int windows = ThreadWindowCount();
    const DWORD gdiObjects = ::GetGuiResources(::GetCurrentProcess(), GR_GDIOBJECTS);
    const DWORD userObjects = ::GetGuiResources(::GetCurrentProcess(), GR_USEROBJECTS);
    for (int i = 0; i < 200; ++i) {
        m_dlg->OnAnalyze();
        PumpThreadMessages();
    }
    EXPECT_EQ(gdi::LiveHandleCount(), holders);
    EXPECT_EQ(ThreadWindowCount(), windows);
    EXPECT_EQ(COverlayWnd::LiveCount(), 1);
    EXPECT_EQ(::GetGuiResources(::GetCurrentProcess(), GR_GDIOBJECTS), gdiObjects);
    EXPECT_EQ(::GetGuiResources(::GetCurrentProcess(), GR_USEROBJECTS), userObjects);
    ExpectNoPlanes();
}

int WINAPI FailingTransfer(HDC, HBITMAP, UINT, UINT, LPVOID, LPBITMAPINFO, UINT)
{
    return 0;
}

// A capture whose pixels cannot be transferred reads as two black pictures:
// no difference, no click, and the pass ends as any other.
TEST_F(AnalysisPass, FailedPixelTransferFindsNothing)
{
    StartBoard();
    StartAssistant();
    m_dlg->SelectAutoMode();
    PixelBuffer::SetTransferForTesting(FailingTransfer);
    m_dlg->OnAnalyze();
    PixelBuffer::SetTransferForTesting(nullptr);
    Settle(100);
    ExpectNoPlanes();
    EXPECT_TRUE(ReadClicks(m_log).empty());
    ASSERT_NE(m_dlg->m_pOverlay, nullptr);
    EXPECT_TRUE(m_dlg->m_pOverlay->IsWindowVisible());
    POINT cursor;
    ::GetCursorPos(&cursor);
    EXPECT_EQ(cursor.x, Parking().x);
    EXPECT_EQ(cursor.y, Parking().y);
}

// A press on the overlay whose window is replaced before the release: the
// release reaches a new overlay that saw no press and passes nothing on.
TEST_F(AnalysisPass, OverlayReplacedWhileAClickIsPending)
{
    StartBoard();
    StartAssistant();
    m_dlg->OnAnalyze();
    HWND first = *m_dlg->m_pOverlay;
    ::SendMessageA(first, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
    m_dlg->OnAnalyze();
    EXPECT_FALSE(::IsWindow(first));
    ::SendMessageA(*m_dlg->m_pOverlay, WM_LBUTTONUP, 0, MAKELPARAM(20, 20));
    Settle(100);
    EXPECT_TRUE(ReadClicks(m_log).empty());
    EXPECT_EQ(COverlayWnd::LiveCount(), 1);
}

}  // namespace
