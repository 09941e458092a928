#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace ombrelix {

// A recent-file list: newest entry first, each path at most once, the oldest entry
// dropped when the list is full.
class RecentList {
public:
    static constexpr std::size_t kDefaultCapacity = 10;

    explicit RecentList(std::size_t capacity = kDefaultCapacity) : capacity_(capacity) {}

    // Puts path first; a path already present moves to the front. Empty paths are ignored.
    void add(const std::string& path);
    // Removes entry i (0 = newest); out-of-range indices are ignored.
    void remove(std::size_t i);
    void clear() { entries_.clear(); }

    std::size_t size() const { return entries_.size(); }
    std::size_t capacity() const { return capacity_; }
    // Entry i (0 = newest), empty text when out of range.
    std::string at(std::size_t i) const { return i < entries_.size() ? entries_[i] : std::string(); }
    const std::vector<std::string>& entries() const { return entries_; }
    // Oldest first, the order the configuration file stores.
    std::vector<std::string> oldestFirst() const { return {entries_.rbegin(), entries_.rend()}; }

private:
    std::size_t capacity_;
    std::vector<std::string> entries_;
};

}
