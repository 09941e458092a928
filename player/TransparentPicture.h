#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace ombrelix {

// Reads a picture that has an alpha channel as packed RGB laid on white paper: a
// transparent pixel counts as paper whatever colour it stores, a half-transparent one
// is blended with white. False when the file cannot be read or has no alpha channel
// (the caller then reads it the usual way).
bool ReadTransparentPictureOnWhite(const std::string& path, std::vector<std::uint8_t>& rgb, int& width,
                                   int& height);

}
