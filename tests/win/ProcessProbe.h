// Counts what another process holds (GDI objects, windows, heap bytes) by
// loading tests/win/ProbeDll.cpp (VellaroProbe.dll, next to the test) into it
// with a remote thread and running its probe there.
#pragma once

#include <windows.h>

#include "tests/win/ProbeCounts.h"

namespace desktop {

class ProcessProbe {
public:
    explicit ProcessProbe(DWORD processId);
    ~ProcessProbe();
    ProcessProbe(const ProcessProbe&) = delete;
    ProcessProbe& operator=(const ProcessProbe&) = delete;

    // False when the probe could not be loaded or run in the process.
    bool Read(ProbeCounts* counts);
    // Only the handles in the program's own holders (fast): -1 in `live`
    // when the program does not export the count.
    bool ReadHolders(int64_t* live);
    // The analyse commands the program has taken up and the passes running
    // in it now: both -1 when it does not export them.
    bool ReadPasses(int64_t* taken, int64_t* running);

private:
    bool Load();
    bool Run(const char* routine, ProbeCounts* counts);
    bool RunRemote(LPTHREAD_START_ROUTINE routine, void* argument, DWORD* exitCode);

    HANDLE m_process = nullptr;
    HMODULE m_localProbe = nullptr;
    HMODULE m_remoteModule = nullptr;  // VellaroProbe.dll in the other process
    void* m_remoteBuffer = nullptr;
};

}  // namespace desktop
