/* Re-encoder of the video library: AVI with H.264 video and the source's audio
   re-encoded, frame by frame through a caller's callback. Plain C. */
#ifndef OMBRELIX_VIDEOIO_ENCODE_H
#define OMBRELIX_VIDEOIO_ENCODE_H

#include <stdint.h>

#include "videoio/MediaProperties.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct EncodeSettings {
    int width;           /* output size; 0 = the source's */
    int height;
    int gopSize;         /* key-frame interval of the output */
    int reserved;
    int16_t fixedQuality; /* non-zero: fixed quality scale */
    float fps;           /* written back: the source's frame rate, 25 when it has none */
    int64_t bitRate;     /* bit/s; 0 = the source's (low 32 bits used) */
    int64_t startID;     /* first source frame written, counted from 0 */
    int64_t endID;       /* last source frame written (inclusive); see endIDSet */
    int endIDSet;        /* non-zero: endID is a limit even when 0; zero: endID 0 = to the end */
    int callbackPaints;  /* non-zero: the callback overwrites the whole picture, so the source's
                            frames are not turned into RGB for it */
} EncodeSettings;

/* Called once per written frame, in order, on the thread that called encodeVideo, with
   its number in props->frameID; may overwrite props->rgbData (width * height * 3 bytes,
   source size), whose address can change from call to call. Only the RGB picture is
   filled during an export (not props->yuvPlanes). A negative result stops. */
typedef int (*EncodeCallback)(MediaProperties* props, void* userData);

/* The size written for a requested output size: YUV 4:2:0 pictures need even sides, so an
   odd side drops its last pixel (and a side is never under 2). */
void encodeOutputSize(int width, int height, int* outWidth, int* outHeight);

int encodeVideo(const char* inFile, const char* outFile, EncodeSettings* settings,
                EncodeCallback callback, void* userData);

#ifdef __cplusplus
}
#endif

#endif
