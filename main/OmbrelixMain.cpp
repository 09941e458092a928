// Program entry: the X display is checked (and held) before the toolkit starts.
#include <cstdlib>
#include <wx/app.h>

#include "main/MyApp.h"
#include "main/ProgramEntry.h"

wxIMPLEMENT_APP_NO_MAIN(MyApp);

int main(int argc, char** argv)
{
    // Key-state and pointer queries need X11; under Wayland the program runs on XWayland.
    setenv("GDK_BACKEND", "x11", 0);
    return ombrelix::RunOnDisplay(std::getenv("DISPLAY"), [&] { return wxEntry(argc, argv); });
}
