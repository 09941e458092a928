/*
 * Splits media paths at their last dot, and turns a rotation angle in radians into the degrees the
 * editor shows.
 */
#include "player/PlayerState.h"

#include <cmath>

namespace ombrelix {

std::string MediaExtension(const std::string& path)
{
    const auto dot = path.find_last_of('.');
    return dot == std::string::npos ? std::string() : path.substr(dot + 1);
}

std::string MediaBasePath(const std::string& path)
{
    const auto dot = path.find_last_of('.');
    return dot == std::string::npos ? std::string() : path.substr(0, dot);
}

// For example, -π/2 gives 90, π/2 gives 360 - 90 = 270, and 0 gives 0. A positive whole turn such
// as 2π reduces to 0 and so gives 360.
double ShownRotationDegrees(double radians)
{
    double a = radians * 180.0 / M_PI;
    if (a < 0) {
        a = -a;
        a = std::fmod(a, 360.0);
        return a;
    }
    if (a > 0) {
        a = std::fmod(a, 360.0);
        return 360.0 - a;
    }
    return 0.0;
}

}
