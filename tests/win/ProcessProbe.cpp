#include "tests/win/ProcessProbe.h"

#include <psapi.h>
#include <winternl.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/win/DesktopDriver.h"
#include "tests/win/GdiHandleTable.h"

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

template <typename T>
bool ReadRemote(HANDLE process, const void* address, T* out, size_t count = 1)
{
    SIZE_T read = 0;
    return ::ReadProcessMemory(process, address, out, sizeof(T) * count, &read) && read == sizeof(T) * count;
}

// The address in the process of the export `name` of the module at `base`
// (of this program's own bitness), read from its export directory; null
// where there is none.
void* RemoteExport(HANDLE process, const uint8_t* base, const char* name)
{
    IMAGE_DOS_HEADER dos{};
    IMAGE_NT_HEADERS nt{};
    if (!ReadRemote(process, base, &dos) || dos.e_magic != IMAGE_DOS_SIGNATURE ||
        !ReadRemote(process, base + dos.e_lfanew, &nt) || nt.Signature != IMAGE_NT_SIGNATURE ||
        nt.OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR_MAGIC ||
        nt.OptionalHeader.NumberOfRvaAndSizes <= IMAGE_DIRECTORY_ENTRY_EXPORT) {
        return nullptr;
    }
    const IMAGE_DATA_DIRECTORY& entry = nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    IMAGE_EXPORT_DIRECTORY exports{};
    if (entry.VirtualAddress == 0 || !ReadRemote(process, base + entry.VirtualAddress, &exports) ||
        exports.NumberOfNames > 0x10000) {
        return nullptr;
    }
    std::vector<DWORD> names(exports.NumberOfNames);
    if (names.empty() || !ReadRemote(process, base + exports.AddressOfNames, names.data(), names.size())) {
        return nullptr;
    }
    const size_t length = std::strlen(name) + 1;
    for (size_t i = 0; i < names.size(); ++i) {
        std::vector<char> candidate(length);
        WORD ordinal = 0;
        DWORD rva = 0;
        if (ReadRemote(process, base + names[i], candidate.data(), length) &&
            std::memcmp(candidate.data(), name, length) == 0 &&
            ReadRemote(process, base + exports.AddressOfNameOrdinals + i * sizeof(WORD), &ordinal) &&
            ordinal < exports.NumberOfFunctions &&
            ReadRemote(process, base + exports.AddressOfFunctions + ordinal * sizeof(DWORD), &rva)) {
            return const_cast<uint8_t*>(base) + rva;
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
    return ReadRemote(m_process, m_remoteBuffer, counts);
}

bool ProcessProbe::Read(ProbeCounts* counts)
{
    return Run("VellaroProbe", counts);
}

namespace {

struct WindowCount {
    DWORD processId;
    int64_t count;
};

BOOL CALLBACK CountChild(HWND, LPARAM lParam)
{
    ++reinterpret_cast<WindowCount*>(lParam)->count;
    return TRUE;
}

BOOL CALLBACK CountTopLevel(HWND hwnd, LPARAM lParam)
{
    auto* windows = reinterpret_cast<WindowCount*>(lParam);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(hwnd, &pid);
    if (pid == windows->processId) {
        ++windows->count;
        ::EnumChildWindows(hwnd, CountChild, lParam);  // every descendant, once
    }
    return TRUE;
}

}  // namespace

bool ProcessProbe::ReadFromOutside(ProbeCounts* counts)
{
    *counts = ProbeCounts{};
    using QueryProcess = LONG(WINAPI*)(HANDLE, PROCESSINFOCLASS, void*, ULONG, ULONG*);
    auto query = reinterpret_cast<QueryProcess>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleA("ntdll.dll"), "NtQueryInformationProcess")));
    PROCESS_BASIC_INFORMATION basic{};
    if (m_process == nullptr || query == nullptr ||
        query(m_process, ProcessBasicInformation, &basic, sizeof(basic), nullptr) != 0) {
        return false;
    }
    const uint8_t* table = nullptr;
    if (!ReadRemote(m_process, reinterpret_cast<const uint8_t*>(basic.PebBaseAddress) + kPebGdiTableField,
                    &table)) {
        return false;
    }
    if (table != nullptr) {
        std::vector<GdiHandleEntry> entries(kGdiTableEntries);
        if (!ReadRemote(m_process, table, entries.data(), entries.size())) {
            return false;
        }
        counts->gdiObjects = CountGdiEntries(entries.data(), counts->gdiByType);
    }
    WindowCount windows{::GetProcessId(m_process), 0};
    ::EnumWindows(CountTopLevel, reinterpret_cast<LPARAM>(&windows));
    counts->userObjects = windows.count;
    return ReadHolders(&counts->liveHolders) && ReadExported("VellaroLiveNewBytes", &counts->newBytes);
}

// At rest the program still sets its caption every 200 ms (the status
// animation), and Wine holds objects of its own for the length of each
// repaint: a region, a DC, the caption's font. In the emulated guest 28 of
// 2,000 readings of a program at rest caught one or two more objects, 9 of
// them a region and a font, and once two readings 300 ms apart both caught
// that pair. An object the program leaves behind is there in every reading,
// so the fewest of each type over readings spread across several of the
// caption's cycles are the counts at rest: 130 ms apart, nine readings fall
// on nine different points of the 200 ms cycle over six of its cycles.
bool ProcessProbe::KeepFewestGdiObjects(ProbeCounts* counts)
{
    for (int i = 0; i < kRestReadings; ++i) {
        Settle(kRestReadingsApartMs);
        ProbeCounts reading;
        if (!ReadFromOutside(&reading)) {
            return false;
        }
        if (reading.gdiObjects < 0) {
            continue;  // no handle table to read: this reading tells nothing
        }
        counts->gdiObjects = std::min(counts->gdiObjects, reading.gdiObjects);
        for (int type = 0; type < 128; ++type) {
            counts->gdiByType[type] = std::min(counts->gdiByType[type], reading.gdiByType[type]);
        }
    }
    return true;
}

bool ProcessProbe::ExportAddress(const char* name, void** address)
{
    const auto known = m_exports.find(name);
    if (known != m_exports.end()) {
        *address = known->second;
        return true;
    }
    // The program's own module comes first in the process's module list.
    HMODULE program = nullptr;
    DWORD needed = 0;
    if (m_process == nullptr || !::EnumProcessModules(m_process, &program, sizeof(program), &needed) ||
        program == nullptr) {
        return false;  // a process gone, or still starting: asked again next time
    }
    *address = RemoteExport(m_process, reinterpret_cast<const uint8_t*>(program), name);
    m_exports[name] = *address;
    return true;
}

bool ProcessProbe::ReadExported(const char* name, int64_t* value)
{
    *value = -1;
    void* address = nullptr;
    long remote = 0;
    if (!ExportAddress(name, &address)) {
        return false;
    }
    if (address == nullptr) {
        return true;  // the program does not export it
    }
    if (!ReadRemote(m_process, address, &remote)) {
        return false;
    }
    *value = remote;
    return true;
}

bool ProcessProbe::ReadHolders(int64_t* live)
{
    return ReadExported("VellaroLiveHandles", live);
}

// The two counts are two reads, and a pass may start between them: the
// commands read before it and the running pass after it would be a pair that
// never was. The program counts a command before its pass starts, and the
// commands only grow; so when the commands read the same before and after
// the running passes, the pair held at the moment the passes were read.
bool ProcessProbe::ReadPasses(int64_t* taken, int64_t* running)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        int64_t after = -1;
        if (!ReadExported("VellaroAnalyzeCommands", taken) ||
            !ReadExported("VellaroPassesRunning", running) ||
            !ReadExported("VellaroAnalyzeCommands", &after)) {
            return false;
        }
        if (after == *taken) {
            return true;
        }
    }
    return false;
}

}  // namespace desktop
