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

namespace {

// Bytes in use in all of the process's heaps (the C runtime's among them).
SIZE_T HeapBytesInUse()
{
    HANDLE heaps[64];
    const DWORD count = ::GetProcessHeaps(64, heaps);
    SIZE_T total = 0;
    for (DWORD i = 0; i < count && i < 64; ++i) {
        PROCESS_HEAP_ENTRY entry{};
        ::HeapLock(heaps[i]);
        while (::HeapWalk(heaps[i], &entry)) {
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) {
                total += entry.cbData;
            }
        }
        ::HeapUnlock(heaps[i]);
    }
    return total;
}

struct Counts {
    long holders;
    int windows;
    DWORD gdi;
    DWORD user;
    SIZE_T privateBytes;  // as the system reports them; Wine reports 0
    SIZE_T heapBytes;
};

Counts Measure()
{
    Counts c{};
    c.holders = gdi::LiveHandleCount();
    c.windows = desktop::ThreadWindowCount();
    c.gdi = ::GetGuiResources(::GetCurrentProcess(), GR_GDIOBJECTS);
    c.user = ::GetGuiResources(::GetCurrentProcess(), GR_USEROBJECTS);
    PROCESS_MEMORY_COUNTERS_EX memory{};
    memory.cb = sizeof(memory);
    ::GetProcessMemoryInfo(::GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory),
                           sizeof(memory));
    c.privateBytes = memory.PrivateUsage;
    c.heapBytes = HeapBytesInUse();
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
    EXPECT_EQ(last.gdi, first.gdi);  // counted by the system on Windows; Wine reports 0
    EXPECT_EQ(last.user, first.user);
    EXPECT_EQ(COverlayWnd::LiveCount(), 1);
    // Some settling is allowed; a leak of one plane per pass (109 KB) would
    // show as about 100 MB, one small string per pass as tens of KB.
    EXPECT_LT(last.privateBytes, first.privateBytes + 2 * 1024 * 1024)
        << "private bytes grew from " << first.privateBytes << " to " << last.privateBytes;
    EXPECT_LT(last.heapBytes, first.heapBytes + 16 * 1024)
        << "heap bytes in use grew from " << first.heapBytes << " to " << last.heapBytes;
    std::printf(
        "after the first pass and after %d more: private bytes %lu, %lu; heap bytes in use %lu, %lu\n",
        passes, static_cast<unsigned long>(first.privateBytes), static_cast<unsigned long>(last.privateBytes),
        static_cast<unsigned long>(first.heapBytes), static_cast<unsigned long>(last.heapBytes));

    dlg.DestroyWindow();
    board.DestroyWindow();
    desktop::PumpThreadMessages();
    EXPECT_EQ(COverlayWnd::LiveCount(), 0);
}

}  // namespace
