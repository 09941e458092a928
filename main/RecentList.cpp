/*
 * Keeps paths newest first in a vector. Add moves a repeated path to the front and trims past
 * capacity; remove erases by index.
 */
#include "main/RecentList.h"

#include <algorithm>

namespace ombrelix {

void RecentList::add(const std::string& path)
{
    if (path.empty() || capacity_ == 0)
        return;
    // Erasing before inserting keeps each path at most once.
    auto it = std::find(entries_.begin(), entries_.end(), path);
    if (it != entries_.end())
        entries_.erase(it);
    entries_.insert(entries_.begin(), path);
    if (entries_.size() > capacity_)
        entries_.resize(capacity_);
}

void RecentList::remove(std::size_t i)
{
    if (i < entries_.size())
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
}

}
