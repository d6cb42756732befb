// A thousand passes in a row: the process's GDI and USER object counts and
// its private bytes stay flat after the first pass. In-process, against a
// practice board in the test's own thread.
#include <windows.h>
#include <psapi.h>

#include <gtest/gtest.h>

#include <memory>

#include "app/AssistDlg.h"
#include "framework/GdiHandles.h"
#include "overlay/OverlayWnd.h"
#include "practice/BoardDlg.h"

namespace {

void Pump()
{
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
}

BOOL CALLBACK CountWindow(HWND, LPARAM lParam)
{
    ++*reinterpret_cast<int*>(lParam);
    return TRUE;
}

struct Counts {
    long holders;
    int windows;
    DWORD gdi;
    DWORD user;
    SIZE_T privateBytes;
};

Counts Measure()
{
    Counts c{};
    c.holders = gdi::LiveHandleCount();
    ::EnumThreadWindows(::GetCurrentThreadId(), CountWindow, reinterpret_cast<LPARAM>(&c.windows));
    c.gdi = ::GetGuiResources(::GetCurrentProcess(), GR_GDIOBJECTS);
    c.user = ::GetGuiResources(::GetCurrentProcess(), GR_USEROBJECTS);
    PROCESS_MEMORY_COUNTERS_EX memory{};
    memory.cb = sizeof(memory);
    ::GetProcessMemoryInfo(::GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory),
                           sizeof(memory));
    c.privateBytes = memory.PrivateUsage;
    return c;
}

TEST(Soak, AThousandPassesLeaveNothingBehind)
{
    BoardOptions options;
    CBoardDlg board(options);
    ASSERT_TRUE(board.Create(nullptr));
    board.ShowWindow(SW_SHOW);
    CAssistDlg dlg;
    ASSERT_TRUE(dlg.Create(nullptr));
    Pump();
    ASSERT_EQ(dlg.m_hGameWnd, static_cast<HWND>(board));

    // The first pass makes what stays (the overlay and its composite).
    dlg.OnAnalyze();
    Pump();
    const Counts first = Measure();
    for (int i = 0; i < 1000; ++i) {
        dlg.OnAnalyze();
        Pump();
        ASSERT_EQ(dlg.m_pLeftPlane, nullptr);
        ASSERT_EQ(dlg.m_pRightPlane, nullptr);
    }
    const Counts last = Measure();
    EXPECT_EQ(last.holders, first.holders);
    EXPECT_EQ(last.windows, first.windows);
    EXPECT_EQ(last.gdi, first.gdi);  // counted by the system on Windows; Wine reports 0
    EXPECT_EQ(last.user, first.user);
    EXPECT_EQ(COverlayWnd::LiveCount(), 1);
    // Some heap settling is allowed; a leak of one plane per pass (109 KB)
    // would show as about 100 MB.
    EXPECT_LT(last.privateBytes, first.privateBytes + 2 * 1024 * 1024)
        << "private bytes grew from " << first.privateBytes << " to " << last.privateBytes;
    std::printf("private bytes after the first pass %lu, after 1001 passes %lu\n",
                static_cast<unsigned long>(first.privateBytes),
                static_cast<unsigned long>(last.privateBytes));

    dlg.DestroyWindow();
    board.DestroyWindow();
    Pump();
    EXPECT_EQ(COverlayWnd::LiveCount(), 0);
}

}  // namespace
