#include "GdiHandles.h"

namespace gdi {

namespace {
long g_liveHandles = 0;
}

long LiveHandleCount()
{
    return g_liveHandles;
}

void NoteAcquired(HANDLE handle)
{
    if (handle != nullptr) {
        ++g_liveHandles;
    }
}

void NoteReleased(HANDLE handle)
{
    if (handle != nullptr) {
        --g_liveHandles;
    }
}

}  // namespace gdi
