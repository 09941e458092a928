#pragma once
// A drawn slider takes the wheel and the keyboard from a pointer moved onto it, never from
// one that stayed still while the slider came under it: the wheel scrolled the page and
// with it the slider, or a menu over the slider closed. After Edit > Redo chosen with the
// mouse the keys typed next belong to the field that had them, not to the slider that
// happens to lie under the menu item.

#include <wx/gdicmn.h>

namespace ombrelix {

// Notes that what lies under the pointer (`pointer`, on screen) changed while the pointer
// stayed where it is.
void NoteStillPointer(const wxPoint& pointer);

// Whether the pointer is still where it was last noted, within the distance a mouse moves
// by itself.
bool PointerStillWhereNoted(const wxPoint& pointer);

// From now on, every menu of the program that closes notes the pointer, and a pointer
// moved away from where it was noted lets the note go. Once is enough.
void WatchStillPointer();

}
