#include "tracking/Tracker.h"

#include "model/MaskBitmap.h"
#include "model/VertexList.h"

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
