#include "tests/win/ProcessProbe.h"

#include <psapi.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/win/DesktopDriver.h"

namespace desktop {

namespace {

const char kProbeDll[] = "VellaroProbe.dll";

// The base address of the module named `name` in the process, or null.
HMODULE RemoteModule(HANDLE process, const char* name)
{
    HMODULE modules[1024];
    DWORD needed = 0;
    if (!::EnumProcessModules(process, modules, sizeof(modules), &needed)) {
        return nullptr;
    }
    for (DWORD i = 0; i < needed / sizeof(HMODULE) && i < 1024; ++i) {
        char base[MAX_PATH] = {};
        if (::GetModuleBaseNameA(process, modules[i], base, sizeof(base)) && ::lstrcmpiA(base, name) == 0) {
            return modules[i];
        }
    }
    return nullptr;
}

}  // namespace

ProcessProbe::ProcessProbe(DWORD processId)
    : m_process(::OpenProcess(PROCESS_CREATE_THREAD | PROCESS_QUERY_INFORMATION | PROCESS_VM_OPERATION |
                                  PROCESS_VM_READ | PROCESS_VM_WRITE | SYNCHRONIZE,
                              FALSE, processId))
{
}

ProcessProbe::~ProcessProbe()
{
    if (m_process != nullptr) {
        if (m_remoteBuffer != nullptr) {
            ::VirtualFreeEx(m_process, m_remoteBuffer, 0, MEM_RELEASE);
        }
        ::CloseHandle(m_process);
    }
    if (m_localProbe != nullptr) {
        ::FreeLibrary(m_localProbe);
    }
}

bool ProcessProbe::RunRemote(LPTHREAD_START_ROUTINE routine, void* argument, DWORD* exitCode)
{
    HANDLE thread = ::CreateRemoteThread(m_process, nullptr, 0, routine, argument, 0, nullptr);
    if (thread == nullptr) {
        return false;
    }
    const bool done = ::WaitForSingleObject(thread, Scaled(10000)) == WAIT_OBJECT_0 &&
                      ::GetExitCodeThread(thread, exitCode);
    ::CloseHandle(thread);
    return done;
}

// Loads the probe into the process once: LoadLibraryA run by a remote thread
// on the DLL's path, written into the process. Its routines are then at the
// same offsets from the module's base as in our own copy.
bool ProcessProbe::Load()
{
    if (m_remoteModule != nullptr) {
        return true;
    }
    const std::string path = ExeDirectory() + "\\" + kProbeDll;
    m_localProbe = m_localProbe != nullptr ? m_localProbe : ::LoadLibraryA(path.c_str());
    if (m_process == nullptr || m_localProbe == nullptr) {
        return false;
    }
    m_remoteBuffer = ::VirtualAllocEx(m_process, nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (m_remoteBuffer == nullptr ||
        !::WriteProcessMemory(m_process, m_remoteBuffer, path.c_str(), path.size() + 1, nullptr)) {
        return false;
    }
    auto loadLibrary = reinterpret_cast<LPTHREAD_START_ROUTINE>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "LoadLibraryA")));
    DWORD ignored = 0;
    if (!RunRemote(loadLibrary, m_remoteBuffer, &ignored)) {
        return false;
    }
    m_remoteModule = RemoteModule(m_process, kProbeDll);
    return m_remoteModule != nullptr;
}

bool ProcessProbe::Run(const char* routine, ProbeCounts* counts)
{
    DWORD exitCode = 1;
    const ProbeCounts blank;
    void* local = Load() ? reinterpret_cast<void*>(::GetProcAddress(m_localProbe, routine)) : nullptr;
    if (local == nullptr ||
        !::WriteProcessMemory(m_process, m_remoteBuffer, &blank, sizeof(blank), nullptr)) {
        return false;
    }
    auto* remote = reinterpret_cast<uint8_t*>(m_remoteModule) +
                   (reinterpret_cast<uint8_t*>(local) - reinterpret_cast<uint8_t*>(m_localProbe));
    if (!RunRemote(reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<void*>(remote)), m_remoteBuffer,
                   &exitCode) ||
        exitCode != 0) {
        return false;
    }
    return ::ReadProcessMemory(m_process, m_remoteBuffer, counts, sizeof(*counts), nullptr) != 0;
}

bool ProcessProbe::Read(ProbeCounts* counts)
{
    return Run("VellaroProbe", counts);
}

bool ProcessProbe::ReadHolders(int64_t* live)
{
    ProbeCounts counts;
    if (!Run("VellaroProbeHolders", &counts)) {
        return false;
    }
    *live = counts.liveHolders;
    return true;
}

bool ProcessProbe::ReadPasses(int64_t* taken, int64_t* running)
{
    ProbeCounts counts;
    if (!Run("VellaroProbePasses", &counts)) {
        return false;
    }
    *taken = counts.analyzeCommands;
    *running = counts.passesRunning;
    return true;
}

}  // namespace desktop
