// The cache of the most recently decoded frames: frame n lives in slot n mod size.
#include <cerrno>
#include <cstdlib>

#include "videoio/Decode.h"
#include "videoio/src/VideoioError.h"

extern "C" {
#include <libavutil/frame.h>
}

using namespace ombrelix::videoio;

extern "C" {

int frameCacheCreate(FrameCache** cache, unsigned size)
{
    if (!cache || *cache)
        return Fail(-EINVAL, "cache != NULL && *cache == NULL");
    if (size == 0 || size >= 1024)
        return Fail(-EINVAL, "size > 0 && size < 1024");
    auto* c = static_cast<FrameCache*>(std::calloc(1, sizeof(FrameCache)));
    if (!c)
        return Fail(-ENOMEM, "out of memory");
    c->size = size;
    // One slot more than the cache holds: the extra one is the spare that takes each new decode,
    // so a decode that fails or is rejected never touches a cached frame.
    c->storage = static_cast<FrameCacheSlot*>(std::calloc(size + 1, sizeof(FrameCacheSlot)));
    c->slots = static_cast<FrameCacheSlot**>(std::calloc(size, sizeof(FrameCacheSlot*)));
    bool ok = c->storage && c->slots;
    // Stops at the first failed allocation; calloc left the remaining frames null, which
    // frameCacheDestroy's av_frame_free accepts.
    for (unsigned i = 0; ok && i <= size; ++i) {
        c->storage[i].frameID = -1;
        ok = (c->storage[i].frame = av_frame_alloc()) != nullptr;
    }
    if (!ok) {
        frameCacheDestroy(&c);
        return Fail(-ENOMEM, "out of memory");
    }
    for (unsigned i = 0; i < size; ++i)
        c->slots[i] = &c->storage[i];
    c->spare = &c->storage[size];
    *cache = c;
    return 0;
}

void frameCacheDestroy(FrameCache** cache)
{
    if (!cache || !*cache)
        return;
    FrameCache* c = *cache;
    if (c->storage)
        for (unsigned i = 0; i <= c->size; ++i)
            av_frame_free(&c->storage[i].frame);
    std::free(c->storage);
    std::free(c->slots);
    std::free(c);
    *cache = nullptr;
}

AVFrame* frameCacheFind(FrameCache* cache, int64_t frameID)
{
    if (!cache || frameID < 0)
        return nullptr;
    // With size 16, frame 35 maps to slot 3; if that slot holds frame 19 instead, the lookup
    // misses.
    FrameCacheSlot* slot = cache->slots[frameID % cache->size];
    return slot->frameID == frameID ? slot->frame : nullptr;
}

AVFrame* frameCacheAcquire(FrameCache* cache, int64_t frameID)
{
    if (!cache)
        return nullptr;
    // Drops whatever the spare held from an earlier decode and tags it with the frame about to be
    // decoded into it.
    av_frame_unref(cache->spare->frame);
    cache->spare->frameID = frameID;
    return cache->spare->frame;
}

void frameCacheCommit(FrameCache* cache)
{
    if (!cache || cache->spare->frameID < 0)
        return;
    // Swaps the filled spare into its slot (frameID mod size); the displaced slot becomes the new
    // spare and is emptied. A spare released earlier (-1) commits nothing.
    FrameCacheSlot*& slot = cache->slots[cache->spare->frameID % cache->size];
    FrameCacheSlot* displaced = slot;
    slot = cache->spare;
    cache->spare = displaced;
    frameCacheRelease(cache);
}

void frameCacheRelease(FrameCache* cache)
{
    // Marking the spare -1 is what makes a later frameCacheCommit a no-op.
    if (!cache || cache->spare->frameID == -1)
        return;
    av_frame_unref(cache->spare->frame);
    cache->spare->frameID = -1;
}

void frameCacheClear(FrameCache* cache)
{
    if (!cache)
        return;
    // Includes the spare (index size), so no reference to an old frame survives an index rebuild.
    for (unsigned i = 0; i <= cache->size; ++i) {
        av_frame_unref(cache->storage[i].frame);
        cache->storage[i].frameID = -1;
    }
}

}
