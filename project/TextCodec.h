#pragma once
// Text conversions of the project file: texts are UTF-8, but files made on Windows hold
// 8-bit Windows-1252 texts, which are turned into UTF-8 when read.

#include <string>

namespace ombrelix {

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(const std::string& bytes);

// Windows-1252 bytes as UTF-8 (the five undefined bytes map to U+0081 and friends).
std::string Cp1252ToUtf8(const std::string& bytes);

// The bytes themselves when they are UTF-8, else their Windows-1252 reading.
std::string TextFromFile(const std::string& bytes);

}
