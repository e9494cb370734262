/*
 * Counts what the calling thread does with the heap and with locks between enter() and leave(), by
 * defining the allocation and pthread lock functions for the whole program. Each replacement calls
 * note(), which adds to a thread-local counter only while that thread is watched, and then passes
 * the call on: to glibc's internal entry points, to the sanitizer's allocator, or to the next
 * definition of a lock function. The first counted call also leaves its name and a stack trace.
 * Because the state is per thread, other threads pass through uncounted.
 */
#include "AudioThreadWatch.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <new>

#include <dlfcn.h>
#include <execinfo.h>
#include <pthread.h>

// gcc says so with a macro, clang through __has_feature.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    #define QUORVEL_SOAK_SANITIZED 1
#elif defined(__has_feature)
    #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
        #define QUORVEL_SOAK_SANITIZED 1
    #endif
#endif
#ifndef QUORVEL_SOAK_SANITIZED
    #define QUORVEL_SOAK_SANITIZED 0
#endif

// glibc's own entry points: the replacements below hand every call on to them.
extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void __libc_free (void*);
    void* __libc_memalign (size_t, size_t);
}

namespace
{
// Plain thread-locals only: nothing may be constructed inside malloc or a lock.
thread_local bool watching = false;
// backtrace() may itself allocate or lock, and those calls come back into note(); this flag keeps
// them out of the counts.
thread_local bool busy = false; // inside the watch's own stack trace
thread_local std::size_t allocations = 0;
thread_local std::size_t releases = 0;
thread_local std::size_t locks = 0;
thread_local const char* firstCall = nullptr;
thread_local void* frames[AudioThreadWatch::maxFrames];
thread_local int numFrames = 0;

// Runs inside malloc and the lock calls, so it must neither allocate nor lock outside the busy
// section. The name is kept as a bare pointer, so callers must pass a string that outlives the
// watch, as the literals here do.
void note (std::size_t& counter, const char* call) noexcept
{
    if (! watching || busy)
        return;

    ++counter;

    // Only the first call pays for a stack trace; later ones just add to their counter until
    // enter() clears firstCall.
    if (firstCall == nullptr)
    {
        firstCall = call;
        busy = true;
        numFrames = backtrace (frames, AudioThreadWatch::maxFrames);
        busy = false;
    }
}

// Goes past the malloc defined below, so that one operator new counts as one allocation and not
// two. Under a sanitizer that malloc is not compiled in, and std::malloc reaches the sanitizer's
// allocator.
void* rawMalloc (std::size_t size) noexcept
{
#if QUORVEL_SOAK_SANITIZED
    return std::malloc (size);
#else
    return __libc_malloc (size);
#endif
}

void rawFree (void* p) noexcept
{
#if QUORVEL_SOAK_SANITIZED
    std::free (p);
#else
    __libc_free (p);
#endif
}

void* allocate (std::size_t size, const char* call) noexcept
{
    note (allocations, call);
    // operator new must return a usable pointer even for zero bytes, while malloc (0) may return
    // null, which the callers would take for a failure.
    return rawMalloc (size == 0 ? 1 : size);
}

void* allocateAligned (std::size_t size, std::align_val_t alignment, const char* call) noexcept
{
    note (allocations, call);
    // posix_memalign rejects an alignment smaller than a pointer, so on a 64-bit system a request
    // for 4 is raised to 8.
    const auto align = std::max (static_cast<std::size_t> (alignment), sizeof (void*));
    const auto bytes = (size == 0 ? 1 : size);
#if QUORVEL_SOAK_SANITIZED
    void* result = nullptr;
    return posix_memalign (&result, align, bytes) == 0 ? result : nullptr;
#else
    return __libc_memalign (align, bytes);
#endif
}

// Serves the plain and the aligned forms alike, since memory from memalign and posix_memalign is
// also returned through free. Deleting null does nothing and is not counted.
void release (void* p, const char* call) noexcept
{
    if (p != nullptr)
        note (releases, call);
    rawFree (p);
}

// The next definition of a lock call after this program's: the C library's, or a sanitizer's
// interceptor. Each is looked up at its first call, which comes while the program starts on one
// thread; should the lookup itself take a lock, that nested call is let through.
thread_local bool resolving = false;

// Takes the place of a lock function that cannot be reached and returns 0, the pthread code for
// success, without locking anything.
template <typename... Args>
int letThrough (Args...) noexcept
{
    return 0;
}

// Args must match the real function's parameters exactly, because the address found is cast to
// that signature unchecked. Two threads may both do the lookup; they find the same address, so
// storing it twice does no harm.
template <typename... Args>
auto nextDefinition (std::atomic<void*>& cache, const char* name) noexcept -> int (*) (Args...)
{
    using Function = int (*) (Args...);
    const Function fallback = &letThrough<Args...>;

    // Acquire here pairs with the release in the store below.
    if (auto* known = cache.load (std::memory_order_acquire))
        return reinterpret_cast<Function> (known);

    // If dlsym takes a lock, the call lands here again on the same thread; without this exit it
    // would call dlsym again and recurse without end.
    if (resolving)
        return fallback;

    resolving = true;
    auto* found = dlsym (RTLD_NEXT, name);
    resolving = false;

    // A failed lookup is not cached, so the next call tries again.
    if (found == nullptr)
        return fallback;

    cache.store (found, std::memory_order_release);
    return reinterpret_cast<Function> (found);
}
} // namespace

namespace AudioThreadWatch
{
void prepare()
{
    // The first stack trace loads the unwinder, which allocates.
    void* warmUp[2];
    backtrace (warmUp, 2);
}

void enter() noexcept
{
    // The counters are cleared before watching is switched on. Calls do not nest: a second enter()
    // would throw away what the first had counted.
    allocations = releases = locks = 0;
    firstCall = nullptr;
    numFrames = 0;
    watching = true;
}

Counts leave() noexcept
{
    // Watching ends before anything else, so that building the result cannot add to it.
    watching = false;

    Counts counts;
    counts.allocations = allocations;
    counts.releases = releases;
    counts.locks = locks;
    counts.firstCall = firstCall;
    counts.numFrames = numFrames;
    // Only the entries this trace filled are copied; the thread-local array may still hold frames
    // of an earlier, deeper one.
    for (int i = 0; i < numFrames; ++i)
        counts.frames[(size_t) i] = frames[i];
    return counts;
}

bool countsMalloc() noexcept { return ! QUORVEL_SOAK_SANITIZED; }

void printFrames (const Counts& counts, int fileDescriptor)
{
    // This variant writes straight to the descriptor, whereas backtrace_symbols would allocate its
    // result.
    backtrace_symbols_fd (counts.frames.data(), counts.numFrames, fileDescriptor);
}
} // namespace AudioThreadWatch

//============================================================================== operator new and delete
void* operator new (std::size_t size)
{
    // allocate() is noexcept and reports failure as null, which the throwing forms turn into
    // bad_alloc. The nothrow forms below pass the null on.
    if (auto* p = allocate (size, "operator new"))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size)
{
    if (auto* p = allocate (size, "operator new[]"))
        return p;
    throw std::bad_alloc();
}

void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size, "operator new"); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size, "operator new[]"); }

void* operator new (std::size_t size, std::align_val_t alignment)
{
    if (auto* p = allocateAligned (size, alignment, "operator new"))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size, std::align_val_t alignment)
{
    if (auto* p = allocateAligned (size, alignment, "operator new[]"))
        return p;
    throw std::bad_alloc();
}

void* operator new (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocateAligned (size, alignment, "operator new");
}

void* operator new[] (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocateAligned (size, alignment, "operator new[]");
}

// The size and alignment that some forms receive are ignored, since free needs only the pointer.
void operator delete (void* p) noexcept { release (p, "operator delete"); }
void operator delete[] (void* p) noexcept { release (p, "operator delete[]"); }
void operator delete (void* p, const std::nothrow_t&) noexcept { release (p, "operator delete"); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { release (p, "operator delete[]"); }
void operator delete (void* p, std::align_val_t) noexcept { release (p, "operator delete"); }
void operator delete[] (void* p, std::align_val_t) noexcept { release (p, "operator delete[]"); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p, "operator delete"); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p, "operator delete[]"); }
// Only compilers that emit sized deletes (gcc; clang with -fsized-deallocation) declare them.
#ifdef __cpp_sized_deallocation
void operator delete (void* p, std::size_t) noexcept
{
    release (p, "operator delete");
}
void operator delete[] (void* p, std::size_t) noexcept { release (p, "operator delete[]"); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { release (p, "operator delete"); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { release (p, "operator delete[]"); }
#endif

//============================================================================== malloc and its family
#if ! QUORVEL_SOAK_SANITIZED
extern "C"
{
    // From here on the C functions are replaced too, so allocations made by C code and by
    // libraries that resolve malloc to this program are counted as well.
    void* malloc (size_t size)
    {
        note (allocations, "malloc");
        return __libc_malloc (size);
    }

    // The two factors go on separately, which leaves the check for an overflowing product to
    // glibc.
    void* calloc (size_t count, size_t size)
    {
        note (allocations, "calloc");
        return __libc_calloc (count, size);
    }

    // Counts as one allocation whatever it does, even when it shrinks the block or frees it, and
    // never as a release.
    void* realloc (void* p, size_t size)
    {
        note (allocations, "realloc");
        return __libc_realloc (p, size);
    }

    void free (void* p)
    {
        if (p != nullptr)
            note (releases, "free");
        __libc_free (p);
    }

    void* memalign (size_t alignment, size_t size)
    {
        note (allocations, "memalign");
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (size_t alignment, size_t size)
    {
        note (allocations, "aligned_alloc");
        return __libc_memalign (alignment, size);
    }

    // Reports failure through its return value and leaves *result untouched then. The call is
    // counted before the arguments are checked, so a rejected one counts too.
    int posix_memalign (void** result, size_t alignment, size_t size)
    {
        note (allocations, "posix_memalign");

        // A power of two shares no bit with the number below it: 32 & 31 is 0 and passes, 24 & 23
        // is 16 and gives EINVAL.
        if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
            return EINVAL;

        auto* p = __libc_memalign (alignment, size);
        if (p == nullptr)
            return ENOMEM;

        *result = p;
        return 0;
    }
}
#endif

//============================================================================== locks
namespace
{
// Counts a lock call, then hands it to the next definition. std::mutex reaches these too.
template <typename... Args>
int forwardLock (std::atomic<void*>& next, const char* name, Args... args) noexcept
{
    // Counted before the call goes on, so a lock that has to wait and a try that fails count just
    // like one that succeeds.
    note (locks, name);
    return nextDefinition<Args...> (next, name) (args...);
}

using Mutex = pthread_mutex_t*;
using RwLock = pthread_rwlock_t*;
using Time = const struct timespec*;
} // namespace

// Each function keeps a cache of its own, because the cached address belongs to one name and one
// signature. A null atomic is initialised at compile time, so these statics need no guard, which
// could itself lock on first use. Unlocking is not replaced: a lock and its unlock count as one.
extern "C"
{
    int pthread_mutex_lock (Mutex m)
    {
        static std::atomic<void*> next { nullptr };
        return forwardLock<Mutex> (next, "pthread_mutex_lock", m);
    }

    int pthread_mutex_trylock (Mutex m)
    {
        static std::atomic<void*> next { nullptr };
        return forwardLock<Mutex> (next, "pthread_mutex_trylock", m);
    }

    int pthread_mutex_timedlock (Mutex m, Time t)
    {
        static std::atomic<void*> next { nullptr };
        return forwardLock<Mutex, Time> (next, "pthread_mutex_timedlock", m, t);
    }

    // The clock is part of the forwarded signature here and in the two rwlock clock calls, unlike
    // in the timed ones.
    int pthread_mutex_clocklock (Mutex m, clockid_t c, Time t)
    {
        static std::atomic<void*> next { nullptr };
        return forwardLock<Mutex, clockid_t, Time> (next, "pthread_mutex_clocklock", m, c, t);
    }

    int pthread_rwlock_rdlock (RwLock l)
    {
        static std::atomic<void*> next { nullptr };
        return forwardLock<RwLock> (next, "pthread_rwlock_rdlock", l);
    }

    int pthread_rwlock_wrlock (RwLock l)
    {
        static std::atomic<void*> next { nullptr };
        return forwardLock<RwLock> (next, "pthread_rwlock_wrlock", l);
    }

    int pthread_rwlock_tryrdlock (RwLock l)
    {
        static std::atomic<void*> next { nullptr };
        return forwardLock<RwLock> (next, "pthread_rwlock_tryrdlock", l);
    }

    int pthread_rwlock_trywrlock (RwLock l)
    {
        static std::atomic<void*> next { nullptr };
        return forwardLock<RwLock> (next, "pthread_rwlock_trywrlock", l);
    }

    int pthread_rwlock_timedrdlock (RwLock l, Time t)
    {
        static std::atomic<void*> next { nullptr };
        return forwardLock<RwLock, Time> (next, "pthread_rwlock_timedrdlock", l, t);
    }

    int pthread_rwlock_timedwrlock (RwLock l, Time t)
    {
        static std::atomic<void*> next { nullptr };
        return forwardLock<RwLock, Time> (next, "pthread_rwlock_timedwrlock", l, t);
    }

    int pthread_rwlock_clockrdlock (RwLock l, clockid_t c, Time t)
    {
        static std::atomic<void*> next { nullptr };
        return forwardLock<RwLock, clockid_t, Time> (next, "pthread_rwlock_clockrdlock", l, c, t);
    }

    int pthread_rwlock_clockwrlock (RwLock l, clockid_t c, Time t)
    {
        static std::atomic<void*> next { nullptr };
        return forwardLock<RwLock, clockid_t, Time> (next, "pthread_rwlock_clockwrlock", l, c, t);
    }
}
