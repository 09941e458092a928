#pragma once
#include <string>

namespace ombrelix {

// The canvas zoom steps, indexed by the zoom slider's value. Each entry is the float
// value of the factor widened to double, so scaled sizes round the same way everywhere.
inline constexpr int kZoomCount = 54;
inline constexpr int kZoomIndexOne = 9;   // x1, the default
extern const double ZOOM_FACTORS[kZoomCount];

// Factor of an index, the index clamped to the table.
double ZoomFactor(int index);

// Text shown on the zoom slider: "x%d" for a whole factor, else "x%.1f" ("x1", "x0.5").
std::string ZoomValueText(int index);

}
