#pragma once
// Texts of the opening of a project that both its constructor and its loader say.

namespace ombrelix {

inline constexpr const char* kMsgNotOpened = "The project was not opened; its file was left as it was.";
inline constexpr const char* kMsgLockedElsewhere = "Another program is using the project file and kept it locked.";
inline constexpr const char* kMsgChangedElsewhere =
    "Another program changed or replaced the project file while it was being opened.";

}
