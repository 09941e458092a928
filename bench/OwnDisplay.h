#pragma once
// For benchmarks that need an X display: without one the program starts itself again
// under xvfb-run, on a private server; it returns only when a display is there.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <unistd.h>

namespace ombrelix::bench {

inline void RunOnADisplay(int argc, char** argv)
{
    if (std::getenv("DISPLAY"))
        return;
    std::vector<char*> args = {const_cast<char*>("xvfb-run"), const_cast<char*>("-a"), const_cast<char*>("-s"),
                               const_cast<char*>("-screen 0 1920x1080x24")};
    for (int i = 0; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    execvp("xvfb-run", args.data());
    std::perror("xvfb-run");
    std::exit(1);
}

}
