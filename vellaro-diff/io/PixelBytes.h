// Memory for pictures and planes: bytes that are left as they come. Every
// byte of a picture is written by whatever fills it, and zeroing a 4K
// picture first costs about as much as decoding it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>
#include <vector>
#ifdef __linux__
#include <sys/mman.h>
// The kernel has had it since 5.14; musl's headers do not name it yet.
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif
#endif

#include "vellaro-diff/io/OutOfMemory.h"

constexpr size_t kPageSize = 4096;
constexpr size_t kHugePage = 2u << 20;
constexpr size_t kPopulateBlock = 64u << 10;
constexpr size_t kHugeBlock = 4u << 20;

template <class T>
struct UninitialisedAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UninitialisedAllocator<U>;
    };
    UninitialisedAllocator() = default;
    template <class U>
    UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept
    {
    }
    T* allocate(size_t n)
    {
#ifdef __linux__
        // Blocks of pictures are mapped in one go rather than a page fault
        // per 4 KB as they are first written (on a virtual machine a fault
        // costs tens of microseconds: a third of a small pair's run); large
        // ones on huge pages where the kernel offers them on request.
        const size_t bytes = n * sizeof(T);
        if (bytes >= kPopulateBlock) {
            void* p = nullptr;
            if (posix_memalign(&p, bytes >= kHugeBlock ? kHugePage : kPageSize, bytes) != 0) {
                OutOfMemory();
            }
            if (bytes >= kHugeBlock) {
                madvise(p, bytes, MADV_HUGEPAGE);
            }
            madvise(p, bytes, MADV_POPULATE_WRITE);  // an older kernel refuses it: faults as usual
            return static_cast<T*>(p);
        }
#endif
        return std::allocator<T>::allocate(n);
    }
    void deallocate(T* p, size_t n)
    {
#ifdef __linux__
        if (n * sizeof(T) >= kPopulateBlock) {
            free(p);
            return;
        }
#endif
        std::allocator<T>::deallocate(p, n);
    }
    template <class U>
    void construct(U* p)
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

using PixelBytes = std::vector<uint8_t, UninitialisedAllocator<uint8_t>>;
