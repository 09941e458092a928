#pragma once
#include <vector>

#include <opencv2/core.hpp>

#include "geometry/Vertex.h"

// Connected regions of a mask bitmap, for the centre of an object.

struct MaskBlob {
    int area = 0;          // pixels in the region
    double centreX = 0.0;  // mean column of its pixels
    double centreY = 0.0;  // mean row of its pixels
};

// The 8-connected regions of the non-zero pixels of an 8-bit one-channel image, by
// decreasing area; regions of equal area keep the order in which a row-by-row scan
// first meets them.
std::vector<MaskBlob> FindMaskBlobs(const cv::Mat& mask);

// Polygon to bitmap: `mask` (8-bit, one channel) becomes 255 inside the closed polygon
// and 0 elsewhere, exactly as a layer's mask is filled. An empty polygon gives an
// all-zero mask. Touches nothing but `mask`; safe on any thread.
void FillPolygonMask(const std::vector<Vertex>& vertices, cv::Mat& mask);
