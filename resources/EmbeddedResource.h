#pragma once
#include <cstddef>
#include <string>

namespace ombrelix {

// A resource built into the program: its bytes and their count (data is null when absent).
struct ResourceView {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    explicit operator bool() const { return data != nullptr; }
    std::string str() const { return data ? std::string(reinterpret_cast<const char*>(data), size) : std::string(); }
};

// Looks a resource up by its path below resources/ (for example "data/sql/structure.sql").
// Resources by their program names (pages, cursors, icons, ...): resources/ResourceCatalog.h.
ResourceView FindResource(const char* name);

}
