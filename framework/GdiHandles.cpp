#include "framework/GdiHandles.h"

// The count is an exported variable, so that tests can read it from outside
// the process with a plain memory read (tests/win/ProcessProbe.h): no code of
// theirs has to run in the program to learn it.
extern "C" {
__declspec(dllexport) long VellaroLiveHandles = 0;
}

namespace gdi {

long LiveHandleCount()
{
    return VellaroLiveHandles;
}

namespace detail {

void NoteAcquired(const void* handle)
{
    if (handle != nullptr) {
        ++VellaroLiveHandles;
    }
}

void NoteReleased(const void* handle)
{
    if (handle != nullptr) {
        --VellaroLiveHandles;
    }
}

}  // namespace detail

}  // namespace gdi
