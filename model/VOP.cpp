/*
 * Creates a layer's mask on one frame and replaces its polygon, where only a key mask owns, and so
 * destroys, its polygon.
 */
#include "model/VOP.h"

namespace ombrelix {

VOP::VOP(VO* layer, int frame_, int layerId_, VertexList* polygon_)
    : vo(layer), frame(frame_), layerId(layerId_), polygon(polygon_)
{
}

VOP::~VOP()
{
    if (!interpolated)
        delete polygon;
}

void VOP::SetPolygon(VertexList* p)
{
    if (interpolated) {
        delete p;
        return;
    }
    if (p == polygon)
        return;
    delete polygon;
    polygon = p;
}

}
