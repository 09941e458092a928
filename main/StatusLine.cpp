/*
 * Asks the toolkit for a field's rectangle, then clamps a negative width or height to zero.
 */
#include "main/StatusLine.h"

#include <algorithm>

bool StatusLine::GetFieldRect(int i, wxRect& rect) const
{
    if (!wxStatusBar::GetFieldRect(i, rect))
        return false;
    rect.width = std::max(rect.width, 0);
    rect.height = std::max(rect.height, 0);
    return true;
}
