#include "main/ProgramEntry.h"

#include <X11/Xlib.h>
#include <cstdio>
#include <memory>

namespace ombrelix {

int RunOnDisplay(const char* display, const std::function<int()>& start)
{
    if (!display || !*display) {
        std::fprintf(stderr, "ombrelix: no X display (DISPLAY is not set); start it from a desktop session\n");
        return 1;
    }
    const std::unique_ptr<Display, int (*)(Display*)> connection(XOpenDisplay(display), XCloseDisplay);
    if (!connection) {
        std::fprintf(stderr, "ombrelix: cannot open the X display \"%s\"\n", display);
        return 1;
    }
    // Held while the program runs: the server never finds itself without a client between
    // this check and the toolkit's connection.
    return start();
}

}
