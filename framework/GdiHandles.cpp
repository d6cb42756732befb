#include "framework/GdiHandles.h"

namespace gdi {

namespace {
long g_liveHandles = 0;
}  // namespace

long LiveHandleCount()
{
    return g_liveHandles;
}

namespace detail {

void NoteAcquired(const void* handle)
{
    if (handle != nullptr) {
        ++g_liveHandles;
    }
}

void NoteReleased(const void* handle)
{
    if (handle != nullptr) {
        --g_liveHandles;
    }
}

}  // namespace detail

}  // namespace gdi
