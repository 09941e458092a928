/*
 * Prints the program's name and the versions of the OpenCV, SQLite, libavcodec, libavformat and
 * wxWidgets libraries in use, then exits with 0 only when wxWidgets initialised.
 */
#include <cstdio>

#include <opencv2/core.hpp>
#include <sqlite3.h>
#include <wx/init.h>
#include <wx/string.h>
#include <wx/version.h>
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

int main()
{
    wxInitializer init;
    std::printf("Ombrelix 1.12.1\n");
    // The libav versions are packed integers: the bits from 16 up hold the major number and bits 8
    // to 15 the minor.
    std::printf("OpenCV %s, SQLite %s, libavcodec %u.%u, libavformat %u.%u, %s\n",
                CV_VERSION, sqlite3_libversion(), avcodec_version() >> 16, (avcodec_version() >> 8) & 0xff,
                avformat_version() >> 16, (avformat_version() >> 8) & 0xff,
                static_cast<const char*>(wxString(wxVERSION_STRING).utf8_str()));
    return init.IsOk() ? 0 : 1;
}
