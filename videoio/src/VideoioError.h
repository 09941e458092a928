// Failure texts of the video library, kept per thread.
#pragma once
#include <string>

namespace ombrelix::videoio {

// Records the reason of a failure and returns code (negative).
int Fail(int code, const std::string& reason);
// Same, with FFmpeg's text for code appended.
int FailAv(int code, const std::string& what);
void ClearError();
std::string AvErrorText(int code);

}
