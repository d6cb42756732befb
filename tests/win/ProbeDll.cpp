// A small DLL the tests load into another process (ProcessProbe.h) to count
// what that process holds: its GDI objects, its windows and the bytes in use
// in its heaps. Wine's GetGuiResources answers 0; there the GDI objects are
// the used entries of the process's GDI handle table, which the PEB names.
#include <windows.h>
#include <winternl.h>

#include "tests/win/GdiHandleTable.h"
#include "tests/win/ProbeCounts.h"

namespace {

int64_t GdiObjects(int32_t* byType)
{
    const DWORD reported = ::GetGuiResources(::GetCurrentProcess(), GR_GDIOBJECTS);
    if (reported != 0) {
        return reported;
    }
    using QueryProcess = LONG(WINAPI*)(HANDLE, PROCESSINFOCLASS, void*, ULONG, ULONG*);
    auto query = reinterpret_cast<QueryProcess>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleA("ntdll.dll"), "NtQueryInformationProcess")));
    PROCESS_BASIC_INFORMATION basic{};
    if (query == nullptr ||
        query(::GetCurrentProcess(), ProcessBasicInformation, &basic, sizeof(basic), nullptr) != 0) {
        return -1;
    }
    const auto* peb = reinterpret_cast<const uint8_t*>(basic.PebBaseAddress);
    const auto* table = *reinterpret_cast<const GdiHandleEntry* const*>(peb + kPebGdiTableField);
    if (table == nullptr) {
        return -1;
    }
    return CountGdiEntries(table, byType);
}

BOOL CALLBACK CountWindow(HWND hwnd, LPARAM lParam)
{
    DWORD pid = 0;
    ::GetWindowThreadProcessId(hwnd, &pid);
    if (pid == ::GetCurrentProcessId()) {
        ++*reinterpret_cast<int64_t*>(lParam);
        ::EnumChildWindows(hwnd, CountWindow, lParam);
    }
    return TRUE;
}

int64_t Windows()
{
    int64_t count = 0;
    ::EnumWindows(CountWindow, reinterpret_cast<LPARAM>(&count));
    return count;
}

// Wine 8.0's common controls 6 keep a small block in the process heap for
// every text static control given a font, when the control is destroyed:
// the control's own data, its font's handle (type byte 0x0a in the handle's
// third byte) followed by zeros, 24 bytes in a 64-bit process. A bare
// program with the same manifest leaves one for each message box shown and
// closed and for each static given a font and destroyed, none for a static
// without a font or an icon static. Our own code allocates nothing from the
// process heap.
bool IsWineStaticBlock(const PROCESS_HEAP_ENTRY& entry)
{
    constexpr DWORD kBlock = 3 * sizeof(void*);
    if (entry.cbData != kBlock) {
        return false;
    }
    const auto* bytes = static_cast<const uint8_t*>(entry.lpData);
    bool shape = bytes[2] == 0x0a && (bytes[0] != 0 || bytes[1] != 0);
    for (DWORD i = 4; i < kBlock && shape; ++i) {
        shape = bytes[i] == 0;
    }
    return shape;
}

struct HeapTally {
    int64_t bytesInUse = 0;
    int64_t wineStaticBytes = 0;
};

// One walk of a heap, locked while it runs.
HeapTally Tally(HANDLE heap)
{
    HeapTally tally;
    PROCESS_HEAP_ENTRY entry{};
    ::HeapLock(heap);
    while (::HeapWalk(heap, &entry)) {
        if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) {
            tally.bytesInUse += entry.cbData;
            tally.wineStaticBytes += IsWineStaticBlock(entry) ? entry.cbData : 0;
        }
    }
    ::HeapUnlock(heap);
    return tally;
}

// Every heap of the process once; the process heap's own figures beside the sum.
void ReadHeaps(ProbeCounts* counts)
{
    HANDLE heaps[64];
    const DWORD count = ::GetProcessHeaps(64, heaps);
    const HANDLE processHeap = ::GetProcessHeap();
    counts->heapBytes = 0;
    for (DWORD i = 0; i < count && i < 64; ++i) {
        const HeapTally tally = Tally(heaps[i]);
        counts->heapBytes += tally.bytesInUse;
        if (heaps[i] == processHeap) {
            counts->processHeapBytes = tally.bytesInUse;
            counts->wineStaticBytes = tally.wineStaticBytes;
        }
    }
}

// A count the program exports by name (a variable), -1 where it does not.
int64_t ExportedCount(const char* name)
{
    const auto* count = reinterpret_cast<const long*>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA(nullptr), name)));
    return count != nullptr ? *count : -1;
}

}  // namespace

// The thread routine the probe starts in the process: fills `out`.
extern "C" __declspec(dllexport) DWORD WINAPI VellaroProbe(void* out)
{
    auto* counts = static_cast<ProbeCounts*>(out);
    counts->gdiObjects = GdiObjects(counts->gdiByType);
    counts->userObjects = Windows();
    ReadHeaps(counts);
    counts->liveHolders = ExportedCount("VellaroLiveHandles");
    counts->analyzeCommands = ExportedCount("VellaroAnalyzeCommands");
    counts->passesRunning = ExportedCount("VellaroPassesRunning");
    counts->newBytes = ExportedCount("VellaroLiveNewBytes");
    return 0;
}

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}
