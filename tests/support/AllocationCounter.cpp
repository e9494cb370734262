/*
 * Sends the replaced forms of operator new through two helpers that bump a per-thread counter
 * while counting is on, then take the memory from malloc or posix_memalign. Direct calls to malloc
 * bypass the counter. stop() leaves the total in place, so it can be read until the next start()
 * on that thread clears it.
 */
#include "support/AllocationCounter.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace
{
// Plain thread-locals: no constructor may run inside operator new.
thread_local bool counting = false;
thread_local std::size_t allocations = 0;

// Runs before the memory is requested, so a failed allocation counts too.
void noteAllocation() noexcept
{
    if (counting)
        ++allocations;
}

void* allocate (std::size_t size) noexcept
{
    noteAllocation();
    // malloc may return null for zero bytes, which the throwing forms would take for a failure, so
    // one byte is requested.
    return std::malloc (size == 0 ? 1 : size);
}

void* allocateAligned (std::size_t size, std::align_val_t alignment) noexcept
{
    noteAllocation();
    // posix_memalign needs at least pointer alignment: with 8-byte pointers, 4 is raised to 8 and
    // 64 stays.
    const auto align = std::max (static_cast<std::size_t> (alignment), sizeof (void*));
    void* result = nullptr;
    if (posix_memalign (&result, align, size == 0 ? 1 : size) != 0)
        return nullptr;
    return result;
}
} // namespace

namespace AllocationCounter
{
void start() noexcept
{
    allocations = 0;
    counting = true;
}

void stop() noexcept { counting = false; }

std::size_t count() noexcept { return allocations; }
} // namespace AllocationCounter

void* operator new (std::size_t size)
{
    // The helper reports failure as null, but this form of operator new may not return null, so it
    // throws instead.
    if (auto* p = allocate (size))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size)
{
    if (auto* p = allocate (size))
        return p;
    throw std::bad_alloc();
}

void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size); }

void* operator new (std::size_t size, std::align_val_t alignment)
{
    if (auto* p = allocateAligned (size, alignment))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size, std::align_val_t alignment)
{
    if (auto* p = allocateAligned (size, alignment))
        return p;
    throw std::bad_alloc();
}

void* operator new (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocateAligned (size, alignment);
}

void* operator new[] (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocateAligned (size, alignment);
}

// free takes memory from both malloc and posix_memalign, and ignores null, so every delete form
// can share it and disregard size and alignment.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }
