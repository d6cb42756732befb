// Counts what another process holds (GDI objects, windows, heap bytes) by
// loading tests/win/ProbeDll.cpp (VellaroProbe.dll, next to the test) into it
// with a remote thread and running its probe there.
//
// Under Wine a remote thread is started by a signal that interrupts whatever
// the process is doing, and starting it allocates: if that lands inside the
// process's own malloc (an X11 call of a screen copy, say), the process
// deadlocks or its heap breaks. So Read() is for a process at rest, and the
// counts a test watches while the program works (ReadHolders, ReadPasses)
// are variables the program exports, read with plain memory reads that run
// nothing in it, as are the GDI objects and windows of ReadFromOutside. (A
// remote thread that lands badly leaves the process unable to take the next
// one: Wine then waits for it without end.)
#pragma once

#include <windows.h>

#include <map>
#include <string>

#include "tests/win/ProbeCounts.h"

namespace desktop {

class ProcessProbe {
public:
    explicit ProcessProbe(DWORD processId);
    ~ProcessProbe();
    ProcessProbe(const ProcessProbe&) = delete;
    ProcessProbe& operator=(const ProcessProbe&) = delete;

    // False when the probe could not be loaded or run in the process. Only
    // for a process at rest (see above).
    bool Read(ProbeCounts* counts);
    // The counts that can be read without running anything in the process,
    // for a process at work too: its GDI objects (its GDI handle table, read
    // from its memory), its windows (enumerated from here) and its holders.
    // The heap and the pass counts stay -1. False when the process cannot
    // be read.
    bool ReadFromOutside(ProbeCounts* counts);
    // For a process at rest: the GDI objects in `counts`, in all and by type,
    // become the fewest seen there and over kRestReadings more readings from
    // outside, kRestReadingsApartMs apart (Wine holds objects of its own
    // while it repaints: see the .cpp). The other counts stay. False when
    // the process cannot be read.
    bool KeepFewestGdiObjects(ProbeCounts* counts);
    static constexpr int kRestReadings = 9;
    static constexpr DWORD kRestReadingsApartMs = 130;
    // Only the handles in the program's own holders (fast): -1 in `live`
    // when the program does not export the count.
    bool ReadHolders(int64_t* live);
    // The analyse commands the program has taken up and the passes running
    // in it now, as one moment's pair: both -1 when it does not export them.
    bool ReadPasses(int64_t* taken, int64_t* running);

private:
    // A `long` the process's program exports by name; false where it is not
    // exported or cannot be read.
    bool ReadExported(const char* name, int64_t* value);
    bool ExportAddress(const char* name, void** address);
    bool Load();
    bool Run(const char* routine, ProbeCounts* counts);
    bool RunRemote(LPTHREAD_START_ROUTINE routine, void* argument, DWORD* exitCode);

    HANDLE m_process = nullptr;
    HMODULE m_localProbe = nullptr;
    HMODULE m_remoteModule = nullptr;  // VellaroProbe.dll in the other process
    void* m_remoteBuffer = nullptr;
    std::map<std::string, void*> m_exports;  // the program's exported variables found so far
};

}  // namespace desktop
