#pragma once
#include <vector>

#include <opencv2/core.hpp>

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
