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
#include "tests/win/DesktopDriver.h"
#include "tests/win/ProcessProbe.h"

namespace {

struct Counts {
    long holders;
    int windows;
    ProbeCounts process;  // GDI objects, windows and heap bytes, as the probe reads them
    SIZE_T privateBytes;  // as the system reports them; Wine reports 0
};

Counts Measure()
{
    Counts c{};
    c.holders = gdi::LiveHandleCount();
    c.windows = desktop::ThreadWindowCount();
    desktop::ProcessProbe(::GetCurrentProcessId()).Read(&c.process);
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
    desktop::PumpThreadMessages();
    ASSERT_EQ(dlg.m_hGameWnd, static_cast<HWND>(board));

    // The first pass makes what stays (the overlay and its composite).
    dlg.OnAnalyze();
    desktop::PumpThreadMessages();
    const Counts first = Measure();
    const int passes = ::GetEnvironmentVariableA("VELLARO_SOAK_SHORT", nullptr, 0) != 0 ? 50 : 1000;
    for (int i = 0; i < passes; ++i) {
        dlg.OnAnalyze();
        desktop::PumpThreadMessages();
        ASSERT_EQ(dlg.m_pLeftPlane, nullptr);
        ASSERT_EQ(dlg.m_pRightPlane, nullptr);
    }
    const Counts last = Measure();
    EXPECT_EQ(last.holders, first.holders);
    EXPECT_EQ(last.windows, first.windows);
    EXPECT_EQ(last.process.gdiObjects, first.process.gdiObjects);
    EXPECT_EQ(last.process.userObjects, first.process.userObjects);
    EXPECT_EQ(COverlayWnd::LiveCount(), 1);
    // Some settling is allowed; a leak of one plane per pass (109 KB) would
    // show as about 100 MB, one small string per pass as tens of KB.
    EXPECT_LT(last.privateBytes, first.privateBytes + 2 * 1024 * 1024)
        << "private bytes grew from " << first.privateBytes << " to " << last.privateBytes;
    EXPECT_LT(last.process.heapBytes, first.process.heapBytes + 16 * 1024)
        << "heap bytes in use grew from " << first.process.heapBytes << " to " << last.process.heapBytes;
    std::printf(
        "after the first pass and after %d more: GDI objects %lld, %lld; heap bytes in use %lld, %lld\n",
        passes, static_cast<long long>(first.process.gdiObjects),
        static_cast<long long>(last.process.gdiObjects), static_cast<long long>(first.process.heapBytes),
        static_cast<long long>(last.process.heapBytes));

    dlg.DestroyWindow();
    board.DestroyWindow();
    desktop::PumpThreadMessages();
    EXPECT_EQ(COverlayWnd::LiveCount(), 0);
}

}  // namespace
