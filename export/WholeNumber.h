#pragma once
// How a field of whole numbers reads what the user typed. A text is taken only when it is
// a whole number of the field's range, blanks around it aside; anything else is refused
// whole, never read as some other number ("12.5" is not 12 or 125, "-3" is not 3).
// Shared by the number fields of the export dialogs and the layer panel's frame field.

#include <string>

namespace ombrelix {

enum class WholeNumberVerdict {
    Taken,     // a whole number from min to max: `value`
    Empty,     // nothing but blanks
    NotWhole,  // not a whole number at all ("12.5", "abc", "12a", "-")
    TooSmall,  // a whole number below min
    TooLarge,  // a whole number above max, however many digits it has
};

struct WholeNumberReading {
    WholeNumberVerdict verdict = WholeNumberVerdict::Empty;
    int value = 0;  // when taken
};

// Digits with an optional sign before them and blanks (spaces, tabs) around them.
WholeNumberReading ReadWholeNumber(const std::string& text, int min, int max);

}
