// Running out of memory: std::bad_alloc, which the C interface turns into
// its NULL result, or where a build has no exceptions (WebAssembly) the end.
#pragma once

#include <cstdlib>
#include <new>

[[noreturn]] inline void OutOfMemory()
{
#if defined(__cpp_exceptions)
    throw std::bad_alloc();
#else
    std::abort();
#endif
}
