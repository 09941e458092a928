// Writes a long tracked project for trying the program at full scale, for example an
// hour of 25 frames a second with 20 layers:
//   long_project_writer <project file> <media file> <frames> [layers]
// The project refers to the media file, which should be a 1080p video of that length.

#include "bench/project/LongProject.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <project file> <media file> <frames> [layers]\n", argv[0]);
        return 2;
    }
    ombrelix::bench::LongProjectShape shape;
    shape.frames = std::atoi(argv[3]);
    if (argc > 4)
        shape.layers = std::atoi(argv[4]);
    if (shape.frames <= 0 || shape.layers <= 0 || std::filesystem::exists(argv[1])) {
        std::fprintf(stderr, "need a positive frame and layer count and a project file that does not exist\n");
        return 2;
    }
    ombrelix::bench::LongProjectTotals totals;
    if (!ombrelix::bench::WriteLongProject(argv[1], std::filesystem::absolute(argv[2]).string(), shape, totals)) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("%lld masks, %lld vertices, %.1f MB of vertex text\n", static_cast<long long>(totals.masks),
                static_cast<long long>(totals.vertices), totals.textBytes / 1e6);
    return 0;
}
