#include "tracking/MaskTracker.h"

#include "effects/kernels.h"
#include "model/VertexList.h"
#include "tracking/LayerBuffer.h"

namespace ombrelix {

MaskTracker::MaskTracker(int w, int h) : width(w), height(h), scratch(std::make_unique<LayerBuffer>(w, h)) {}

MaskTracker::~MaskTracker() = default;

bool MaskTracker::PolygonFromResult(const std::uint8_t* mask, VertexList& out)
{
    VertexList rebuilt(scratch.get(), mask);
    const int area = selectLargestRegion(scratch->maskImage, scratch->maskImage);
    if (area == 0 || !rebuilt.PolygonFromMask(area >= kSimplifyArea ? 1.0f : 0.0f)) {
        return false;
    }
    VertexList result(out.buffer, rebuilt);
    result.SetObjectId(out.GetObjectId());
    out = std::move(result);
    return true;
}

bool MaskTracker::Step(const TrackingFrames& frames, const TrackedObject& object, VertexList& out)
{
    if (!object.Mask().isContinuous() || object.Mask().cols != width || object.Mask().rows != height) {
        return false;
    }
    const std::uint8_t* result = TrackMask(frames, object.Mask().ptr<std::uint8_t>());
    return result && PolygonFromResult(result, out);
}

}
