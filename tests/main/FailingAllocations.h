#pragma once
// Memory that runs out on purpose. While a FailingAllocations object lives, every
// allocation through operator new of at least `bytes` bytes made on the thread that
// created it throws std::bad_alloc, as when the machine has no memory left for it. Only
// test programs that compile FailingAllocations.cpp in have this hook.

#include <cstddef>

namespace ombrelix::test {

class FailingAllocations {
public:
    explicit FailingAllocations(std::size_t bytes);
    ~FailingAllocations();
    FailingAllocations(const FailingAllocations&) = delete;
    FailingAllocations& operator=(const FailingAllocations&) = delete;

    // Allocations refused so far.
    int Refused() const;
};

}
