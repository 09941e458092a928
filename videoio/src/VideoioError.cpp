/*
 * Keeps the text of the last failure per thread: Fail and FailAv store a reason and return a
 * negative code, ClearError empties it, and videoioLastError hands it to C callers until that
 * thread's next store.
 */
#include "videoio/src/VideoioError.h"

#include "videoio/MediaProperties.h"

extern "C" {
#include <libavutil/error.h>
}

namespace ombrelix::videoio {

namespace {
thread_local std::string lastError;
}

int Fail(int code, const std::string& reason)
{
    lastError = reason;
    // A zero or positive code still comes back as -1, so callers can test any result with < 0.
    return code < 0 ? code : -1;
}

std::string AvErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {0};
    if (av_strerror(code, text, sizeof text) < 0)
        return "error " + std::to_string(code);
    return text;
}

int FailAv(int code, const std::string& what)
{
    return Fail(code, what + ": " + AvErrorText(code));
}

void ClearError()
{
    lastError.clear();
}

}

extern "C" const char* videoioLastError(void)
{
    return ombrelix::videoio::lastError.c_str();
}
