#pragma once

#include <cstddef>

// Counts heap allocations made by the calling thread between start() and stop().
// Linking this file replaces the global operator new and delete for the whole test binary;
// other threads and code outside a start/stop window are not counted.
namespace AllocationCounter
{
void start() noexcept;
void stop() noexcept;
std::size_t count() noexcept;

// Counts for as long as it lives.
struct Scope
{
    Scope() noexcept { start(); }
    ~Scope() { stop(); }
    Scope (const Scope&) = delete;
    Scope& operator= (const Scope&) = delete;
};
} // namespace AllocationCounter
