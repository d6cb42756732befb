// The process probe counts what it should: run on this test's own process,
// it sees ten brushes (in our holders too), five windows and a megabyte of
// heap come and go; run on another process (a practice board), it reads that
// process's figures, and no counts the board does not export.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "framework/GdiHandles.h"
#include "tests/win/DesktopDriver.h"
#include "tests/win/ProcessProbe.h"

namespace {

using desktop::ProcessProbe;

TEST(ProcessProbe, SeesObjectsComeAndGoInAProcess)
{
    // The thread's first window brings the windows the system keeps for it
    // (Wine's input method window); they are there before we count.
    HWND first =
        ::CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ProcessProbe probe(::GetCurrentProcessId());
    ProbeCounts before;
    ASSERT_TRUE(probe.Read(&before));
    ProbeCounts again;
    ASSERT_TRUE(probe.Read(&again));
    EXPECT_EQ(again.gdiObjects, before.gdiObjects) << "reading changes nothing";
    EXPECT_EQ(again.userObjects, before.userObjects);

    {
        std::vector<gdi::Brush> brushes;
        for (int i = 0; i < 10; ++i) {
            brushes.emplace_back(::CreateSolidBrush(RGB(i, 2, 3)));
        }
        std::vector<HWND> windows;
        for (int i = 0; i < 5; ++i) {
            windows.push_back(::CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                                nullptr, nullptr));
        }
        void* block = ::HeapAlloc(::GetProcessHeap(), 0, 1 << 20);
        ProbeCounts during;
        ASSERT_TRUE(probe.Read(&during));
        // The holders' count, read from memory without running anything in
        // the process, is the one the probe sees inside it.
        int64_t holders = -1;
        ASSERT_TRUE(probe.ReadHolders(&holders));
        EXPECT_EQ(holders, before.liveHolders + 10);
        EXPECT_EQ(holders, during.liveHolders);
        EXPECT_EQ(during.gdiObjects, before.gdiObjects + 10);
        EXPECT_EQ(during.userObjects, before.userObjects + 5);
        EXPECT_GE(during.heapBytes, before.heapBytes + (1 << 20));
        EXPECT_LT(during.heapBytes, before.heapBytes + (1 << 20) + 64 * 1024);
        ::HeapFree(::GetProcessHeap(), 0, block);
        for (HWND w : windows) {
            ::DestroyWindow(w);
        }
    }
    ProbeCounts after;
    ASSERT_TRUE(probe.Read(&after));
    ::DestroyWindow(first);
    EXPECT_EQ(after.gdiObjects, before.gdiObjects);
    EXPECT_EQ(after.userObjects, before.userObjects);
    EXPECT_LT(after.heapBytes, before.heapBytes + 64 * 1024);
}

TEST(ProcessProbe, ReadsAnotherProcess)
{
    desktop::Process board;
    ASSERT_TRUE(board.Start("PracticeBoard.exe", "--rect 20,30,800,600"));
    ASSERT_TRUE(desktop::WaitFor(
        [&] { return desktop::FirstWindowOf(board.Id(), "#32770", "Morvenna") != nullptr; }));
    ProcessProbe probe(board.Id());
    ProbeCounts counts;
    ASSERT_TRUE(probe.Read(&counts));
    EXPECT_GE(counts.userObjects, 2);  // the board and its next-pair button
    EXPECT_GT(counts.gdiObjects, 0);
    EXPECT_GT(counts.heapBytes, 0);
    // Read from outside (nothing run in the board): the same objects.
    ProbeCounts outside;
    ASSERT_TRUE(probe.ReadFromOutside(&outside));
    EXPECT_EQ(outside.gdiObjects, counts.gdiObjects);
    for (int type = 0; type < 128; ++type) {
        EXPECT_EQ(outside.gdiByType[type], counts.gdiByType[type]) << "GDI objects of type " << type;
    }
    EXPECT_EQ(outside.userObjects, counts.userObjects);
    EXPECT_EQ(outside.heapBytes, -1);
    // A program that runs no passes exports no pass counts: read as -1.
    int64_t taken = 0;
    int64_t running = 0;
    ASSERT_TRUE(probe.ReadPasses(&taken, &running));
    EXPECT_EQ(taken, -1);
    EXPECT_EQ(running, -1);
}

}  // namespace
