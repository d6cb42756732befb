// What the process probe reads inside another process (tests/win/ProbeDll.cpp
// fills it there, tests/win/ProcessProbe.h reads it back).
#pragma once

#include <cstdint>

struct ProbeCounts {
    int64_t gdiObjects = -1;   // live GDI objects of the process
    int64_t userObjects = -1;  // its windows, top-level and child
    int64_t heapBytes = -1;    // bytes in use in all its heaps
    // Of them, those in the process heap (GetProcessHeap), which the system
    // DLLs allocate from; the C runtime's malloc has a heap of its own.
    int64_t processHeapBytes = -1;
    // Of them, the blocks of three pointers' size (24 bytes in a 64-bit
    // process) that hold a font's handle and nothing else:
    // what Wine 8.0's common controls 6 keep for each text static destroyed
    // (tests/win/ProbeDll.cpp).
    int64_t wineStaticBytes = -1;
    int64_t liveHolders = -1;  // handles in our own holders (VellaroLiveHandles), -1 where not exported
    // Analyse commands taken up so far and passes running now
    // (VellaroAnalyzeCommands, VellaroPassesRunning), -1 where not exported.
    int64_t analyzeCommands = -1;
    int64_t passesRunning = -1;
    // Bytes the program's C++ code holds through operator new
    // (VellaroLiveNewBytes, test builds), -1 where not exported.
    int64_t newBytes = -1;
    // Live GDI objects by the type byte of their handle table entry (where the
    // table is read), to tell what grew.
    int32_t gdiByType[128] = {};
};
