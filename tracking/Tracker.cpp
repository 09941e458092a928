/*
 * Fills the object's polygon into the caller's mask only on the first Mask call of each
 * TrackedObject.
 */
#include "tracking/Tracker.h"

#include "geometry/MaskBitmap.h"
#include "geometry/VertexList.h"

namespace ombrelix {

const cv::Mat& TrackedObject::Mask() const
{
    if (!filled) {
        store.create(h, w, CV_8UC1);
        FillPolygonMask(polygon.Vertices(), store);
        filled = true;
    }
    return store;
}

}
