// Test builds only: the bytes the program's C++ code holds through operator
// new, counted in an exported variable (VellaroLiveNewBytes) that tests read
// from outside like VellaroLiveHandles. Set against the growth of the
// process's heaps it tells whose bytes those are: ours, or what the runtime
// and the system allocate below us. The Release build players get leaves
// operator new as the runtime has it.
#ifdef VELLARO_COUNT_ALLOCATIONS

#include <malloc.h>

#include <cstdlib>
#include <new>

extern "C" {
__declspec(dllexport) long VellaroLiveNewBytes = 0;
}

namespace {

void* Allocate(std::size_t size)
{
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block != nullptr) {
        __atomic_add_fetch(&VellaroLiveNewBytes, static_cast<long>(_msize(block)), __ATOMIC_RELAXED);
    }
    return block;
}

void Release(void* block)
{
    if (block != nullptr) {
        __atomic_sub_fetch(&VellaroLiveNewBytes, static_cast<long>(_msize(block)), __ATOMIC_RELAXED);
        std::free(block);
    }
}

}  // namespace

void* operator new(std::size_t size)
{
    void* block = Allocate(size);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return block;
}

void* operator new[](std::size_t size)
{
    return operator new(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size);
}

void operator delete(void* block) noexcept
{
    Release(block);
}

void operator delete[](void* block) noexcept
{
    Release(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    Release(block);
}

void operator delete[](void* block, std::size_t) noexcept
{
    Release(block);
}

void operator delete(void* block, const std::nothrow_t&) noexcept
{
    Release(block);
}

void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    Release(block);
}

#endif  // VELLARO_COUNT_ALLOCATIONS
