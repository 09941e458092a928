#pragma once
// Giving one polygon as many vertices as another before the two are paired: each new
// vertex goes on an edge, at the point nearest to the other polygon's vertex that lies
// farthest from the polygon.

#include <cstddef>

#include "geometry/VertexList.h"

namespace ombrelix {

// The point of the integer line walk from a toward b nearest to g (earliest wins ties).
Vertex nearestPointOnSegment(const Vertex& a, const Vertex& g, const Vertex& b);

// Gives `polygon` as many vertices as `guide` by inserting, one at a time, the points of
// its edges nearest to the guide vertices that lie farthest from it. `searches`, when
// given, receives the number of edge walks searched for a nearest point on the way.
void MatchVertexCount(VertexList& polygon, const VertexList& guide, std::size_t* searches = nullptr);

}
