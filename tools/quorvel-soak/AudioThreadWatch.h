#pragma once

#include <array>
#include <cstddef>

// Watches one thread while it is inside processBlock: every heap allocation or release and every
// mutex or read-write lock it takes is counted. Linking this file replaces the global operator
// new and delete, malloc and its family (not under a sanitizer, whose own allocator must stay in
// charge) and the pthread lock calls for the whole program, so it belongs to the soak tool alone.
//
// Not counted: a lock taken by a function-local static's first initialisation (the compiler's
// guard goes to a futex, not to these calls, and a static is built once: the shared window table
// may be built that way), and spin locks built on atomics.
namespace AudioThreadWatch
{
constexpr int maxFrames = 32;

struct Counts
{
    std::size_t allocations = 0;
    std::size_t releases = 0;
    std::size_t locks = 0;

    // Where the first of them happened, for the report.
    const char* firstCall = nullptr; // "operator new", "malloc", "pthread_mutex_lock", ...
    std::array<void*, maxFrames> frames {};
    int numFrames = 0;

    bool clean() const noexcept { return allocations == 0 && releases == 0 && locks == 0; }
};

// Call once at start-up, before any thread is watched: it loads what taking a stack trace needs.
void prepare();

// Starts watching the calling thread, with every count at zero.
void enter() noexcept;

// Stops watching the calling thread and returns what it did since enter().
Counts leave() noexcept;

// Whether this program counts malloc and its family (false under a sanitizer).
bool countsMalloc() noexcept;

// Prints a stack trace taken by the watch to a file descriptor.
void printFrames (const Counts& counts, int fileDescriptor);
} // namespace AudioThreadWatch
