/*
 * Holds the zoom-step table and two lookups over it: ZoomFactor clamps an index into the table,
 * and ZoomValueText formats that factor as the slider label.
 */
#include "player/ZoomTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ombrelix {

#define Z(v) static_cast<double>(static_cast<float>(v))
const double ZOOM_FACTORS[kZoomCount] = {
    Z(0.1), Z(0.2), Z(0.3), Z(0.4), Z(0.5), Z(0.6), Z(0.7), Z(0.8), Z(0.9),
    Z(1.0),
    Z(1.2), Z(1.4), Z(1.6), Z(1.8), Z(2.0),
    Z(2.5), Z(3.0), Z(3.5), Z(4.0), Z(4.5), Z(5.0),
    Z(6), Z(7), Z(8), Z(9), Z(10), Z(11), Z(12), Z(13), Z(14), Z(15), Z(16), Z(17), Z(18),
    Z(19), Z(20), Z(21), Z(22), Z(23), Z(24), Z(25), Z(26), Z(27), Z(28), Z(29), Z(30),
    Z(32), Z(34), Z(36), Z(38), Z(40),
    Z(45), Z(50), Z(60)};
#undef Z

double ZoomFactor(int index)
{
    // An index out of range takes the nearest end of the table: -3 gives the first step and 70
    // gives the last.
    return ZOOM_FACTORS[std::clamp(index, 0, kZoomCount - 1)];
}

std::string ZoomValueText(int index)
{
    const double f = ZoomFactor(index);
    char text[32];
    // A factor counts as whole when floor leaves it unchanged: index 14 gives 2.0 and "x2", while
    // index 4 gives 0.5 and "x0.5".
    if (f == std::floor(f))
        std::snprintf(text, sizeof text, "x%d", static_cast<int>(f));
    else
        std::snprintf(text, sizeof text, "x%.1f", f);
    return text;
}

}
