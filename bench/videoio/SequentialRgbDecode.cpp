// Reads a video from its first frame to its last as RGB pictures through the video
// library, as a process of its own: the benchmark times it the way it times the ffmpeg
// command line (process start, probing, indexing and decoding all counted).
// Usage: videoio_sequential_rgb <video> <expected frame count>; exits 0 when every
// frame was read.
#include <cstdio>
#include <cstdlib>

#include "videoio/Decode.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <video> <frames>\n", argv[0]);
        return 2;
    }
    registerCodecs();
    DecodeContext* dc = nullptr;
    if (decoderOpen(&dc, argv[1], 0) < 0) {
        std::fprintf(stderr, "%s\n", videoioLastError());
        return 1;
    }
    long long frames = 1;   // the open leaves frame 0 in the picture
    while (decoderNextFrame(dc) >= 0)
        ++frames;
    decoderClose(&dc);
    if (frames != std::atoll(argv[2])) {
        std::fprintf(stderr, "read %lld frames\n", frames);
        return 1;
    }
    return 0;
}
