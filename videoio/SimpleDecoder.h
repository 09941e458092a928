/* Demuxing and decoding layer of the video library. Plain C. */
#ifndef OMBRELIX_VIDEOIO_SIMPLEDECODER_H
#define OMBRELIX_VIDEOIO_SIMPLEDECODER_H

#include <stdint.h>

#include "videoio/MediaProperties.h"

#ifdef __cplusplus
extern "C" {
#endif

struct AVFormatContext;
struct AVCodecContext;
struct AVStream;
struct AVPacket;
struct AVFrame;
struct SimpleDecoderInternal;

#define MEDIATYPE_SEQUENCE 1

/* Flags of simpleDecoderRead */
#define SIMPLEDECODER_VIDEO 1
#define SIMPLEDECODER_AUDIO 2

typedef struct DecoderStream {
    struct AVCodecContext* codecContext;
    struct AVStream* stream;
    double frameRate;
} DecoderStream;

typedef struct SimpleDecoderContext {
    int mediaType;                  /* 0, or MEDIATYPE_SEQUENCE for a still picture */
    struct AVFormatContext* format; /* null once closed */
    DecoderStream** streams;        /* one per container stream; null when not decoded */
    DecoderStream* videoStream;     /* the video stream that is decoded and seeked */
    unsigned nbStreams;
    struct AVPacket* packet;
    int consumed;                   /* non-zero while `packet` waits to be sent again */
    MediaProperties* props;
    struct SimpleDecoderInternal* internal; /* scalers and drain state */
    /* read state */
    int videoIndex;                 /* container index of videoStream */
    int pendingStream;              /* stream whose decoder may hold frames, -1 none */
    int endOfInput;                 /* the demuxer reached the end */
    int videoDrained;               /* the video decoder was sent its end */
    char* path;                     /* file name as opened */
    /* Video packets stamped before this presentation stamp may skip pictures that no
       other picture refers to (they are not wanted); AV_NOPTS_VALUE: decode everything. */
    int64_t skipBefore;
} SimpleDecoderContext;

int simpleDecoderOpen(SimpleDecoderContext** sd, const char* fileName);
void simpleDecoderClose(SimpleDecoderContext** sd);
int simpleDecoderOpenInput(SimpleDecoderContext* sd, const char* fileName);
void simpleDecoderCloseInput(SimpleDecoderContext* sd);
/* Next decoded frame of the streams chosen by flags: its container stream index, or a
   negative code (AVERROR_EOF at the end). */
int simpleDecoderRead(SimpleDecoderContext* sd, unsigned flags, struct AVFrame* frame);
/* Seeks the video stream to the key frame at or before timestamp (stream time base). */
int simpleDecoderSeek(SimpleDecoderContext* sd, int64_t timestamp);
/* Back to the very start of the file (reopens the container). */
int simpleDecoderRewind(SimpleDecoderContext* sd);
/* Fills the RGB and YUV pictures of props from frame; props->frameID := frameID. */
int simpleDecoderConvert(SimpleDecoderContext* sd, const struct AVFrame* frame, int64_t frameID);
/* Same, the YUV planes only when withPlanes is non-zero. Without them the decoded picture
   is kept (a reference, no copy), so that simpleDecoderConvertPlanes can make them later;
   props->planesFrameID says whether they were made. */
int simpleDecoderConvertPictures(SimpleDecoderContext* sd, const struct AVFrame* frame, int64_t frameID,
                                 int withPlanes);
/* Fills the YUV planes of props from the picture last converted to RGB, unless they
   already hold it; props->planesFrameID := props->frameID. */
int simpleDecoderConvertPlanes(SimpleDecoderContext* sd);
double rationalToDouble(int num, int den);

#ifdef __cplusplus
}
#endif

#endif
