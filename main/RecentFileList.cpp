/*
 * Holds recent paths as UTF-8 text in a RecentList and mirrors them into a submenu. Each add,
 * removal or clear rebuilds the menu, so the item with id firstId + i always shows list entry i.
 */
#include "main/RecentFileList.h"

RecentFileList::RecentFileList(wxMenu* menu, int firstId, std::size_t capacity)
    : menu_(menu), firstId_(firstId), list_(capacity)
{
}

void RecentFileList::AddFileToHistory(const wxString& path)
{
    list_.add(path.utf8_string());
    Rebuild();
}

void RecentFileList::RemoveFileFromHistory(std::size_t i)
{
    list_.remove(i);
    Rebuild();
}

wxString RecentFileList::GetHistoryFile(std::size_t i) const
{
    return wxString::FromUTF8(list_.at(i));
}

void RecentFileList::Clear()
{
    list_.clear();
    Rebuild();
}

void RecentFileList::Rebuild()
{
    if (!menu_)
        return;
    // Every id up to capacity is cleared, not only the current size, because the list may already
    // be shorter than the menu.
    for (std::size_t i = 0; i < list_.capacity(); ++i)
        if (wxMenuItem* item = menu_->FindItem(firstId_ + static_cast<int>(i)))
            menu_->Destroy(item);
    for (std::size_t i = 0; i < list_.size(); ++i) {
        wxString path = GetHistoryFile(i);
        path.Replace("&", "&&");  // a literal ampersand, not a mnemonic
        menu_->Append(firstId_ + static_cast<int>(i), wxString::Format("&%d %s", static_cast<int>(i + 1), path));
    }
}
