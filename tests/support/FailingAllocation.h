#pragma once

// Running out of memory on demand. Including this header replaces the global operator new of
// the test program, so include it from the program's one source file only.

#include <cstddef>
#include <cstdlib>
#include <new>

namespace fixtures {

// The smallest size of the next allocation with new on this thread that fails; 0: none fails.
inline thread_local std::size_t failingAllocationFrom = 0;

// Makes the next allocation of at least minSize bytes on this thread throw std::bad_alloc,
// for as long as it lives or until one has failed.
class FailingAllocation {
public:
    explicit FailingAllocation(std::size_t minSize) { failingAllocationFrom = minSize; }
    ~FailingAllocation() { failingAllocationFrom = 0; }
    FailingAllocation(const FailingAllocation&) = delete;
    FailingAllocation& operator=(const FailingAllocation&) = delete;
    bool failed() const { return failingAllocationFrom == 0; }
};

// The memory asked for, or nothing when this allocation is the one that fails.
inline void* allocateUnlessFailing(std::size_t size)
{
    if (failingAllocationFrom != 0 && size >= failingAllocationFrom) {
        failingAllocationFrom = 0;
        return nullptr;
    }
    return std::malloc(size != 0 ? size : 1);
}

} // namespace fixtures

void* operator new(std::size_t size)
{
    if (void* memory = fixtures::allocateUnlessFailing(size))
        return memory;
    throw std::bad_alloc();
}

// The nothrow form too (std::stable_sort's buffer comes from it), so every pair of new and
// delete meets the same allocator.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return fixtures::allocateUnlessFailing(size);
}

void operator delete(void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}
