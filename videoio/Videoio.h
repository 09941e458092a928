/* The video library: frame-exact reading and AVI/H.264 re-encoding over FFmpeg. */
#ifndef OMBRELIX_VIDEOIO_VIDEOIO_H
#define OMBRELIX_VIDEOIO_VIDEOIO_H
#include "videoio/Decode.h"
#include "videoio/Encode.h"
#endif
