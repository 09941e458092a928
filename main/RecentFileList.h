#pragma once
#include <cstddef>
#include <wx/menu.h>
#include <wx/string.h>

#include "main/RecentList.h"

// A recent-file list shown in a submenu: entry i (0 = newest) is the item with id
// firstId + i and the numbered label "&1 path", "&2 path", ...
class RecentFileList {
public:
    RecentFileList(wxMenu* menu, int firstId, std::size_t capacity = ombrelix::RecentList::kDefaultCapacity);

    void AddFileToHistory(const wxString& path);
    void RemoveFileFromHistory(std::size_t i);
    wxString GetHistoryFile(std::size_t i) const;
    std::size_t GetCount() const { return list_.size(); }
    int GetBaseId() const { return firstId_; }
    wxMenu* GetMenu() const { return menu_; }
    const ombrelix::RecentList& List() const { return list_; }
    void Clear();

private:
    void Rebuild();

    wxMenu* menu_;
    int firstId_;
    ombrelix::RecentList list_;
};
