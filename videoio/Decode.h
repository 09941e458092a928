/* Frame-exact video reader: seek table, frame cache and random access by frame number.
   Plain C. Results are 0 (or a frame number) on success and negative on failure; the
   reason of a failure is given by videoioLastError(). */
#ifndef OMBRELIX_VIDEOIO_DECODE_H
#define OMBRELIX_VIDEOIO_DECODE_H

#include <stdint.h>

#include "videoio/MediaProperties.h"
#include "videoio/SimpleDecoder.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct SeekTableEntry {
    int64_t keyframeID;     /* first frame of the segment, a key frame */
    int64_t nextKeyframeID; /* first frame after the segment; -1 until known */
    int64_t timestamp;      /* where to seek for this segment (video stream time base) */
} SeekTableEntry;

typedef struct SeekTable {
    SeekTableEntry* entries;
    int size;
    int capacity;
    int increment;
} SeekTable;

typedef struct FrameCacheSlot {
    struct AVFrame* frame;
    int64_t frameID; /* -1 = empty */
} FrameCacheSlot;

typedef struct FrameCache {
    unsigned size;
    FrameCacheSlot* storage; /* size + 1 slots */
    FrameCacheSlot** slots;  /* size pointers into storage */
    FrameCacheSlot* spare;
} FrameCache;

/* How frames are told apart. */
#define FRAMEINDEX_STAMPS 0 /* by presentation timestamp, from the packets or from a decode */
#define FRAMEINDEX_COUNT 1  /* by counting decoded frames from the start of the file */

typedef struct DecodeContext {
    MediaProperties* props; /* the decoder's, not owned here */
    SimpleDecoderContext* decoder;
    FrameCache* cache;
    SeekTable* table;
    int64_t lastDecodedID;  /* last frame taken from the decoder; -1 after a seek */
    int64_t currentID;      /* last frame returned */
    /* internal */
    int indexMode;          /* FRAMEINDEX_* */
    int64_t* frameStamps;   /* presentation stamp of every frame, increasing (stamps mode) */
    int synced;             /* the segment's key frame came out since the last seek */
    int fromPackets;        /* the index was built from packets, not yet proven by a decode */
    int seekBack;           /* segments to aim before the wanted one (demuxers that land late) */
    int (*openProgress)(void* data, int percent); /* during decoderOpenWithProgress only */
    void* openProgressData;
} DecodeContext;

void registerCodecs(void);

int decoderOpen(DecodeContext** dc, const char* fileName, char quick);
/* The same, calling progress(data, percent) now and then, on the caller's thread, while
   the whole video is read to index its frames, with how far the reading has come (0 to
   100). When progress returns 0 the opening stops and fails with -ECANCELED. */
typedef int (*DecoderOpenProgress)(void* data, int percent);
int decoderOpenWithProgress(DecodeContext** dc, const char* fileName, char quick, DecoderOpenProgress progress,
                            void* data);
/* Fetch a frame by number (decoderNextFrame: the one after the frame held) into
   props->rgbData; props->frameID := its number. Only the RGB picture is made: the YUV
   planes of the frame are made when asked for, by decoderGetFramePlanes. Return the
   frame's number, or negative (decoderNextFrame: -1 after the last frame). */
int64_t decoderGetFrame(DecodeContext* dc, int64_t frameID);
int64_t decoderNextFrame(DecodeContext* dc);
/* The Y, U, V planes of frame frameID: full size (YUV 4:4:4), width bytes per row each,
   converted from the same decoded picture as its RGB bytes. When frameID is not the frame
   held it is fetched first, exactly as decoderGetFrame does (rgbData changes too); the
   planes are then made once per fetched frame, so asking again for the frame held costs
   nothing. planes, when not NULL, receives props->yuvPlanes. The planes belong to the
   decoder and keep this frame until another frame's planes are asked for: a caller that
   needs two frames' planes at once (tracking from one frame to the next) copies the first.
   Returns frameID, or negative on failure. */
int64_t decoderGetFramePlanes(DecodeContext* dc, int64_t frameID, uint8_t* planes[3]);
int decoderClose(DecodeContext** dc);
int buildSeekTable(DecodeContext* dc, char quick);

int seekTableCreate(SeekTable** table, int increment);
void seekTableDestroy(SeekTable** table);
int seekTableCheck(const SeekTable* table, int64_t keyframeID, int64_t timestamp);
int seekTableAdd(SeekTable* table, int64_t keyframeID, int64_t timestamp);
void seekTableSetEnd(SeekTable* table, int64_t nbFrames);
/* The segment holding frameID; null for an empty table or a negative frameID. */
const SeekTableEntry* seekTableFind(const SeekTable* table, int64_t frameID);

int frameCacheCreate(FrameCache** cache, unsigned size);
void frameCacheDestroy(FrameCache** cache);
struct AVFrame* frameCacheFind(FrameCache* cache, int64_t frameID);
struct AVFrame* frameCacheAcquire(FrameCache* cache, int64_t frameID);
void frameCacheCommit(FrameCache* cache);
void frameCacheRelease(FrameCache* cache);
/* Empties every slot (after the frame numbering changed). */
void frameCacheClear(FrameCache* cache);

#ifdef __cplusplus
}
#endif

#endif
