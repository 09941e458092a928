// Program entry: checks for an X display before the toolkit starts, so that a
// missing display is one clear line instead of a toolkit failure.
#include <X11/Xlib.h>
#include <cstdio>
#include <cstdlib>
#include <wx/app.h>

#include "main/MyApp.h"

wxIMPLEMENT_APP_NO_MAIN(MyApp);

int main(int argc, char** argv)
{
    // Key-state and pointer queries need X11; under Wayland the program runs on XWayland.
    setenv("GDK_BACKEND", "x11", 0);

    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        std::fprintf(stderr, "ombrelix: no X display (DISPLAY is not set); start it from a desktop session\n");
        return 1;
    }
    Display* connection = XOpenDisplay(display);
    if (!connection) {
        std::fprintf(stderr, "ombrelix: cannot open the X display \"%s\"\n", display);
        return 1;
    }
    XCloseDisplay(connection);

    return wxEntry(argc, argv);
}
