#pragma once
// The layer-model side of replaying mask records: the replay changes the model itself
// for mask creation, deletion and polygon changes before it sends the command. The
// layer-model implementation is ModelReplayTarget (project/ModelReplay.h).

#include <opencv2/core/types.hpp>

#include <cstdint>
#include <string>
#include <vector>

class VertexList;

namespace ombrelix {

class ReplayModelTarget {
public:
    virtual ~ReplayModelTarget() = default;
    // Removes the mask of (id, frame), without journaling.
    virtual void RemoveMask(int id, int frame) = 0;
    // Adds a key mask with these points at (id, frame) (an empty list for an empty mask),
    // without journaling; false when it cannot (no such layer, frame out of range, frame
    // already holding a mask).
    virtual bool AddKeyMask(int id, int frame, const std::vector<cv::Point2f>& points) = 0;
    // Replaces the polygon of the key mask at (id, frame); returns the new list, or null
    // when the layer has no key mask there.
    virtual VertexList* ReplacePolygon(int id, int frame, const std::vector<cv::Point2f>& points) = 0;
    // Sets the layer's thumbnail (kThumbnailRgbSize packed RGB bytes, or null for none),
    // without journaling.
    virtual void SetThumbnail(int id, const std::uint8_t* rgb) = 0;
    // Number of frames of the media (frames outside it are refused).
    virtual int FrameCount() const = 0;
    // The effect settings text a newly created layer has (what saving a created layer
    // stores until its effects are changed).
    virtual std::string NewLayerEffectSettings() const { return std::string(); }
    // Whether the model has a layer of that id (records naming another are skipped).
    virtual bool HasLayer(int) const { return true; }
};

}
