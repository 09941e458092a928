// Frame-exact reading: every frame has a number, found again by its presentation stamp
// (or, when the file has no usable stamps, by counting from the start).
#include "videoio/Decode.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "videoio/src/VideoioError.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

using namespace ombrelix::videoio;

namespace {

constexpr int kSeekTableIncrement = 1024;
constexpr unsigned kCacheSize = 16;

// Results of one decoding run inside decoderGetFrame besides FFmpeg's codes.
constexpr int kLandedLate = -100001; // the seek landed after the segment's key frame
constexpr int kMismatch = -100002;   // the decoder's frames do not match the index

int64_t FrameStamp(const AVFrame* f)
{
    return f->pts != AV_NOPTS_VALUE ? f->pts : f->best_effort_timestamp;
}

bool ContainerHasTrueStamps(const AVFormatContext* fmt)
{
    if (fmt->iformat->flags & AVFMT_NOTIMESTAMPS)
        return false;
    // AVI stores no presentation stamps and may hold empty or invalid chunks that give no
    // picture; raw elementary streams get made-up stamps. Both are indexed by decoding.
    const char* name = fmt->iformat->name;
    for (const char* raw : {"avi", "h264", "hevc", "m4v", "mpegvideo", "cavsvideo", "vc1", "h261", "h263",
                            "rawvideo", "mjpeg", "obu", "ivf"}) {
        if (std::strcmp(name, raw) == 0)
            return false;
    }
    return true;
}

struct PacketInfo {
    int64_t pts;
    int64_t dts;
    bool key;
};

void ResetIndex(DecodeContext* dc)
{
    std::free(dc->frameStamps);
    dc->frameStamps = nullptr;
    seekTableDestroy(&dc->table);
    seekTableCreate(&dc->table, kSeekTableIncrement);
    frameCacheClear(dc->cache);
    dc->props->nbFrames = 0;
    dc->synced = 0;
    dc->lastDecodedID = -1;
    dc->seekBack = 0;
}

bool StoreStamps(DecodeContext* dc, const std::vector<int64_t>& stamps)
{
    dc->frameStamps = static_cast<int64_t*>(std::malloc(std::max<size_t>(1, stamps.size()) * sizeof(int64_t)));
    if (!dc->frameStamps)
        return false;
    std::copy(stamps.begin(), stamps.end(), dc->frameStamps);
    return true;
}

// Tells the opener how far the reading has come; false when it asked to stop.
bool OpeningGoesOn(DecodeContext* dc)
{
    if (!dc->openProgress)
        return true;
    AVIOContext* io = dc->decoder && dc->decoder->format ? dc->decoder->format->pb : nullptr;
    const int64_t size = io ? avio_size(io) : -1;
    const int64_t at = io ? avio_tell(io) : -1;
    const int percent = size > 0 && at >= 0 ? static_cast<int>(std::min<int64_t>(100, at * 100 / size)) : 0;
    return dc->openProgress(dc->openProgressData, percent) != 0;
}

const char* const kOpeningStopped = "the opening was stopped";

// Builds the index from the packets alone. Returns 1 when done, 0 when the packets cannot
// prove the frame numbers (the caller then decodes), negative on failure.
int IndexFromPackets(DecodeContext* dc, char quick, bool* readAny)
{
    SimpleDecoderContext* sd = dc->decoder;
    AVFormatContext* fmt = sd->format;
    if (!ContainerHasTrueStamps(fmt))
        return 0;
    *readAny = true;
    std::vector<PacketInfo> packets;
    AVPacket* pkt = av_packet_alloc();
    if (!pkt)
        return Fail(-ENOMEM, "out of memory");
    bool usable = true;
    int r;
    int64_t read = 0;
    while ((r = av_read_frame(fmt, pkt)) >= 0) {
        if (++read % 256 == 0 && !OpeningGoesOn(dc)) {
            av_packet_free(&pkt);
            return Fail(-ECANCELED, kOpeningStopped);
        }
        if (pkt->stream_index == sd->videoIndex) {
            if (pkt->flags & AV_PKT_FLAG_CORRUPT)
                usable = false;
            if (pkt->size > 0 && !(pkt->flags & AV_PKT_FLAG_DISCARD)) {
                if (pkt->pts == AV_NOPTS_VALUE)
                    usable = false;
                packets.push_back({pkt->pts, pkt->dts, (pkt->flags & AV_PKT_FLAG_KEY) != 0});
            }
        }
        av_packet_unref(pkt);
        if (!usable || (quick && !packets.empty()))
            break;
    }
    av_packet_free(&pkt);
    if (r < 0 && r != AVERROR_EOF)
        usable = false; // a read error part-way: let the decode decide what is there
    if (!usable || packets.empty() || !packets.front().key)
        return 0;

    std::vector<int64_t> stamps;
    stamps.reserve(packets.size());
    for (const PacketInfo& p : packets)
        stamps.push_back(p.pts);
    std::sort(stamps.begin(), stamps.end());
    if (std::adjacent_find(stamps.begin(), stamps.end()) != stamps.end())
        return 0;
    // The first packet must be frame 0: nothing before it could be decoded from a key frame.
    if (packets.front().pts != stamps.front())
        return 0;
    for (const PacketInfo& p : packets) {
        if (!p.key)
            continue;
        const int64_t id = std::lower_bound(stamps.begin(), stamps.end(), p.pts) - stamps.begin();
        // Demuxers index key frames by their presentation stamp or by a stamp shifted from
        // their decode stamp; seeking to the presentation stamp lands on the key frame in
        // both cases (a landing after it is noticed and corrected by the reader).
        if (seekTableCheck(dc->table, id, p.pts) && seekTableAdd(dc->table, id, p.pts) < 0)
            return -ENOMEM;
    }
    if (!StoreStamps(dc, stamps))
        return Fail(-ENOMEM, "out of memory");
    dc->props->nbFrames = static_cast<int64_t>(stamps.size());
    dc->indexMode = FRAMEINDEX_STAMPS;
    dc->fromPackets = 1;
    return 1;
}

// Builds the index by decoding every picture once.
int IndexFromDecode(DecodeContext* dc, char quick, bool atStart)
{
    SimpleDecoderContext* sd = dc->decoder;
    int r = atStart ? 0 : simpleDecoderRewind(sd);
    if (r < 0)
        return r;
    AVFrame* f = av_frame_alloc();
    if (!f)
        return Fail(-ENOMEM, "out of memory");
    std::vector<int64_t> stamps;
    std::vector<std::pair<int64_t, int64_t>> keys; // frame number, seek stamp
    bool stampsUsable = true;
    while ((r = simpleDecoderRead(sd, SIMPLEDECODER_VIDEO, f)) >= 0) {
        const int64_t n = static_cast<int64_t>(stamps.size());
        if ((n + 1) % 32 == 0 && !OpeningGoesOn(dc)) {
            av_frame_free(&f);
            return Fail(-ECANCELED, kOpeningStopped);
        }
        const int64_t stamp = FrameStamp(f);
        if (stamp == AV_NOPTS_VALUE || (!stamps.empty() && stamp <= stamps.back()))
            stampsUsable = false;
        stamps.push_back(stamp);
        if (f->key_frame)
            keys.emplace_back(n, stamp);
        av_frame_unref(f);
        if (quick)
            break;
    }
    av_frame_free(&f);
    if (r < 0 && r != AVERROR_EOF && stamps.empty())
        return r;
    if (stamps.empty())
        return Fail(-1, "the video stream holds no picture");
    // A read error after some pictures ends the video there (a truncated file).
    if (stampsUsable && !keys.empty() && keys.front().first == 0) {
        for (const auto& [id, target] : keys)
            if (seekTableCheck(dc->table, id, target))
                seekTableAdd(dc->table, id, target);
        if (!StoreStamps(dc, stamps))
            return Fail(-ENOMEM, "out of memory");
        dc->indexMode = FRAMEINDEX_STAMPS;
    } else {
        // Without stamps a frame is known only by counting from the start of the file.
        seekTableAdd(dc->table, 0, 0);
        dc->indexMode = FRAMEINDEX_COUNT;
    }
    dc->props->nbFrames = static_cast<int64_t>(stamps.size());
    dc->fromPackets = 0;
    return 1;
}

int64_t FrameNumberOf(const DecodeContext* dc, const AVFrame* f)
{
    const int64_t stamp = FrameStamp(f);
    if (stamp == AV_NOPTS_VALUE)
        return -1;
    const int64_t* begin = dc->frameStamps;
    const int64_t* end = begin + dc->props->nbFrames;
    const int64_t* it = std::lower_bound(begin, end, stamp);
    return it != end && *it == stamp ? it - dc->frameStamps : -1;
}

// Decodes forward until frameID is in the cache. After a seek the decoder is followed
// from the first key frame it delivers.
int DecodeUntil(DecodeContext* dc, int64_t frameID)
{
    // On the way to a frame, pictures that nothing refers to need no decoding. The frames
    // that do come out are still known by their own stamps.
    const bool skipping = dc->indexMode == FRAMEINDEX_STAMPS && frameID > dc->lastDecodedID + 1;
    struct SkipScope {
        SimpleDecoderContext* sd;
        ~SkipScope() { sd->skipBefore = AV_NOPTS_VALUE; }
    } scope{dc->decoder};
    if (skipping)
        dc->decoder->skipBefore = dc->frameStamps[frameID];
    while (dc->lastDecodedID < frameID) {
        AVFrame* f = frameCacheAcquire(dc->cache, dc->lastDecodedID + 1);
        int r = simpleDecoderRead(dc->decoder, SIMPLEDECODER_VIDEO, f);
        if (r < 0) {
            frameCacheRelease(dc->cache);
            if (r == AVERROR_EOF && !dc->synced && dc->indexMode == FRAMEINDEX_STAMPS)
                return kLandedLate; // the seek went past every picture before the frame
            dc->synced = 0;
            if (r == AVERROR_EOF)
                return dc->indexMode == FRAMEINDEX_STAMPS ? kMismatch
                                                           : Fail(AVERROR_EOF, "the video ended before the frame");
            return r;
        }
        int64_t id;
        if (dc->indexMode == FRAMEINDEX_COUNT) {
            id = dc->lastDecodedID + 1;
        } else {
            id = FrameNumberOf(dc, f);
            if (id < 0) {
                frameCacheRelease(dc->cache); // a picture the index does not know
                continue;
            }
            if (!dc->synced) {
                // After a seek, pictures before the first key frame may lack their
                // references; frames are exact only from a key frame on.
                if (!f->key_frame) {
                    frameCacheRelease(dc->cache);
                    continue;
                }
                if (id > frameID) {
                    frameCacheRelease(dc->cache);
                    return kLandedLate;
                }
                dc->synced = 1;
            } else if (id <= dc->lastDecodedID) {
                frameCacheRelease(dc->cache);
                continue;
            } else if (id > dc->lastDecodedID + 1 && (!skipping || id > frameID)) {
                frameCacheRelease(dc->cache);
                dc->synced = 0;
                return kMismatch;
            }
        }
        dc->cache->spare->frameID = id;
        frameCacheCommit(dc->cache);
        dc->lastDecodedID = id;
    }
    return 0;
}

int SeekTo(DecodeContext* dc, const SeekTableEntry& entry, bool fromStart)
{
    int r = fromStart ? simpleDecoderRewind(dc->decoder) : simpleDecoderSeek(dc->decoder, entry.timestamp);
    dc->synced = 0;
    dc->lastDecodedID = entry.keyframeID - 1;
    return r;
}

int Fetch(DecodeContext* dc, int64_t frameID)
{
    const SeekTableEntry* entry = seekTableFind(dc->table, frameID);
    if (!entry)
        return Fail(-1, "the seek table has no segment for the frame");
    if (dc->indexMode == FRAMEINDEX_COUNT) {
        if (!(dc->synced && dc->lastDecodedID < frameID)) {
            int r = SeekTo(dc, dc->table->entries[0], true);
            if (r < 0)
                return r;
            dc->synced = 1;
        }
        return DecodeUntil(dc, frameID);
    }
    const bool ahead = dc->synced && dc->lastDecodedID < frameID && dc->lastDecodedID >= entry->keyframeID - 1;
    if (ahead)
        return DecodeUntil(dc, frameID);
    // Seek to the segment's key frame. Some demuxers land a segment or more after the
    // stamp asked for: then try the segments before, and remember how far back to aim.
    const int segment = static_cast<int>(entry - dc->table->entries);
    for (int e = std::max(segment - dc->seekBack, 0); e >= -1; --e) {
        const SeekTableEntry& at = dc->table->entries[std::max(e, 0)];
        int r = SeekTo(dc, at, e < 0);
        if (r < 0)
            return r;
        r = DecodeUntil(dc, frameID);
        if (r != kLandedLate) {
            if (e >= 0 && r >= 0)
                dc->seekBack = std::min(std::max(dc->seekBack, segment - e), 8);
            return r;
        }
    }
    return kMismatch;
}

}

extern "C" {

void registerCodecs(void)
{
    // FFmpeg registers its formats and codecs itself; keep its console output to errors.
    av_log_set_level(AV_LOG_ERROR);
}

int buildSeekTable(DecodeContext* dc, char quick)
{
    if (!dc || !dc->decoder || !dc->decoder->format)
        return Fail(-EINVAL, "dc != NULL");
    ResetIndex(dc);
    if (!dc->table)
        return Fail(-ENOMEM, "out of memory");
    // Right after opening nothing has been read yet; a later rebuild starts over.
    bool readAny = dc->currentID >= 0;
    int r = IndexFromPackets(dc, quick, &readAny);
    if (r == 0) {
        ResetIndex(dc);
        r = IndexFromDecode(dc, quick, !readAny);
    }
    if (r < 0)
        return r;
    seekTableSetEnd(dc->table, dc->props->nbFrames);
    dc->synced = 0; // the next request seeks
    return 0;
}

int decoderOpen(DecodeContext** dcOut, const char* fileName, char quick)
{
    return decoderOpenWithProgress(dcOut, fileName, quick, nullptr, nullptr);
}

int decoderOpenWithProgress(DecodeContext** dcOut, const char* fileName, char quick, DecoderOpenProgress progress,
                            void* data)
{
    ClearError();
    if (!dcOut || *dcOut)
        return Fail(-EINVAL, "dc != NULL && *dc == NULL");
    if (!fileName)
        return Fail(-EINVAL, "fileName != NULL");
    auto* dc = static_cast<DecodeContext*>(std::calloc(1, sizeof(DecodeContext)));
    if (!dc)
        return Fail(-ENOMEM, "out of memory");
    int r = simpleDecoderOpen(&dc->decoder, fileName);
    if (r >= 0 && (seekTableCreate(&dc->table, kSeekTableIncrement) < 0 || frameCacheCreate(&dc->cache, kCacheSize) < 0))
        r = Fail(-ENOMEM, "out of memory");
    if (r >= 0) {
        dc->props = dc->decoder->props;
        dc->lastDecodedID = -1;
        dc->currentID = -1;
        dc->openProgress = progress;
        dc->openProgressData = data;
        if (dc->decoder->mediaType == MEDIATYPE_SEQUENCE)
            r = Fail(-1, std::string("\"") + fileName + "\" holds a single picture, not a video");
    }
    if (r >= 0)
        r = buildSeekTable(dc, quick);
    if (r >= 0) {
        const int64_t got = decoderGetFrame(dc, 0);
        r = got < 0 ? static_cast<int>(got) : 0;
    }
    if (r < 0) {
        decoderClose(&dc);
        return r;
    }
    dc->openProgress = nullptr;  // a rebuild of the index later calls no one
    dc->openProgressData = nullptr;
    *dcOut = dc;
    return 0;
}

int64_t decoderGetFrame(DecodeContext* dc, int64_t frameID)
{
    if (!dc || !dc->props)
        return Fail(-EINVAL, "dc != NULL");
    if (frameID < 0 || frameID >= dc->props->nbFrames)
        return Fail(-EINVAL, "frame " + std::to_string(frameID) + " is outside 0.." +
                                 std::to_string(dc->props->nbFrames - 1));
    AVFrame* frame = frameCacheFind(dc->cache, frameID);
    if (!frame) {
        int r = Fetch(dc, frameID);
        if (r == kMismatch && dc->fromPackets) {
            // The packets promised a picture the decoder does not give: number the frames
            // by decoding instead, then try again.
            ResetIndex(dc);
            r = IndexFromDecode(dc, 0, false);
            if (r >= 0) {
                seekTableSetEnd(dc->table, dc->props->nbFrames);
                dc->synced = 0;
            }
            if (r >= 0) {
                if (frameID >= dc->props->nbFrames)
                    return Fail(-EINVAL, "frame " + std::to_string(frameID) + " does not exist");
                r = Fetch(dc, frameID);
            }
        }
        if (r == kMismatch)
            return Fail(-1, "the video does not give the same frames on every decode");
        if (r < 0)
            return r;
        frame = frameCacheFind(dc->cache, frameID);
        if (!frame)
            return Fail(-1, "decoded frame lost");
    }
    // Only the RGB picture: the planes are made when someone asks for them.
    const int r = simpleDecoderConvertPictures(dc->decoder, frame, frameID, 0);
    if (r < 0)
        return r;
    dc->currentID = frameID;
    return frameID;
}

int64_t decoderGetFramePlanes(DecodeContext* dc, int64_t frameID, uint8_t* planes[3])
{
    if (!dc || !dc->props)
        return Fail(-EINVAL, "dc != NULL");
    if (frameID != dc->currentID || dc->props->frameID != frameID) {
        const int64_t got = decoderGetFrame(dc, frameID);
        if (got < 0)
            return got;
    }
    const int r = simpleDecoderConvertPlanes(dc->decoder);
    if (r < 0)
        return r;
    if (planes)
        for (int i = 0; i < 3; ++i)
            planes[i] = dc->props->yuvPlanes[i];
    return frameID;
}

int64_t decoderNextFrame(DecodeContext* dc)
{
    if (!dc || !dc->props)
        return Fail(-EINVAL, "dc != NULL");
    if (dc->currentID + 1 >= dc->props->nbFrames)
        return -1;
    return decoderGetFrame(dc, dc->currentID + 1);
}

int decoderClose(DecodeContext** dcp)
{
    if (!dcp || !*dcp)
        return 0;
    DecodeContext* dc = *dcp;
    seekTableDestroy(&dc->table);
    frameCacheDestroy(&dc->cache);
    simpleDecoderClose(&dc->decoder);
    std::free(dc->frameStamps);
    std::free(dc);
    *dcp = nullptr;
    return 0;
}

}
