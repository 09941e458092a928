#pragma once
// The program's first step: an X display to run on, checked before the toolkit starts,
// so that a missing display is one clear line instead of a toolkit failure.

#include <functional>

namespace ombrelix {

// Runs start() (the toolkit's entry) on the X display named by `display` (the DISPLAY
// variable's value; null or empty when unset) and returns its result. Without a display,
// or when it cannot be opened, says so in one line on standard error and returns 1
// without calling start().
//
// The connection made for the check stays open until start() returns: an X server left
// without clients resets itself, and a connection that comes during the reset is
// refused, so the toolkit's own connection must find the check's still there.
int RunOnDisplay(const char* display, const std::function<int()>& start);

}
