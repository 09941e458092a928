// The program's operator new and delete replaced for a test program: plain malloc and
// free, with a size above which allocations fail while a FailingAllocations object lives.
#include "tests/main/FailingAllocations.h"

#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

// Per thread, so that other threads of the program allocate as usual.
thread_local std::size_t limit = SIZE_MAX;
thread_local int refused = 0;

void* Allocate(std::size_t bytes)
{
    if (bytes >= limit) {
        ++refused;
        return nullptr;
    }
    return std::malloc(bytes ? bytes : 1);
}

}  // namespace

namespace ombrelix::test {

FailingAllocations::FailingAllocations(std::size_t bytes)
{
    limit = bytes;
    refused = 0;
}

FailingAllocations::~FailingAllocations() { limit = SIZE_MAX; }

int FailingAllocations::Refused() const { return refused; }

}

void* operator new(std::size_t bytes)
{
    if (void* p = Allocate(bytes))
        return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t bytes)
{
    if (void* p = Allocate(bytes))
        return p;
    throw std::bad_alloc();
}

void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept { return Allocate(bytes); }
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept { return Allocate(bytes); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
