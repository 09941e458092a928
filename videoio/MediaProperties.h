/* Properties of an open video and the frame it currently holds. Plain C. */
#ifndef OMBRELIX_VIDEOIO_MEDIAPROPERTIES_H
#define OMBRELIX_VIDEOIO_MEDIAPROPERTIES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct MediaProperties {
    int width;              /* decoded picture size */
    int height;
    int64_t nbFrames;       /* number of video frames */
    int64_t duration;       /* video stream duration in stream time-base units */
    int gopSize;
    float frameRate;        /* average frame rate; 0 when unknown (callers treat <= 0 as 15) */
    char codecName[256];
    char fileName[256];
    int64_t frameID;        /* number of the frame held below, counted from 0 */
    uint8_t* rgbData;       /* packed R, G, B, width * 3 bytes per row, no padding */
    uint8_t* yuvPlanes[3];  /* full-size Y, U, V planes, width bytes per row each; filled
                               on request only (decoderGetFramePlanes) */
    int64_t planesFrameID;  /* frame the planes hold; -1 when they hold none of the frame
                               in rgbData */
} MediaProperties;

/* Text of the last failure of a library call on the calling thread ("" when none). */
const char* videoioLastError(void);

#ifdef __cplusplus
}
#endif

#endif
