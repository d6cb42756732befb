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

private:
    bool Load();
    bool RunRemote(LPTHREAD_START_ROUTINE routine, void* argument, DWORD* exitCode);

    HANDLE m_process = nullptr;
    HMODULE m_localProbe = nullptr;
    void* m_remoteProbe = nullptr;  // VellaroProbe in the other process
    void* m_remoteBuffer = nullptr;
};

}  // namespace desktop
