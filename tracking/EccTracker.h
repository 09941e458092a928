#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include <opencv2/core.hpp>

#include "geometry/Vertex.h"
#include "tracking/Tracker.h"

class VertexList;

namespace ombrelix {

// The "Rigid" (Euclidean) and "Affine" methods: a grey template cut around the object
// on the run's first frame is aligned, step after step, with a search region of the new
// frame by OpenCV's ECC alignment, on the object's own pixels of the template (its
// start mask); the inverse of the warp maps the run's first polygon into the new frame,
// and the search region then follows the mask.
//
// Both sides of the alignment are the same grey: the mean of R, G and B, of the run's
// first frame for the template and of each new frame for the search region. Aligned with
// another grey (the frame's luma, say), a template differs from every frame wherever the
// object is coloured, and the alignment fails within a few frames.
//
// One tracker per open video; Start (Init) at the beginning of every Rigid or Affine run,
// then one Step (Track) per step, never two calls at once.
class EccTracker : public Tracker {
public:
    static constexpr int kMargin = 40;
    static constexpr int kIterations = 50;
    // OpenCV 4 smooths both images with a Gaussian of this size before aligning (5 is its
    // own default): the alignment then reaches further, and a small textured object is
    // not pulled askew by its outline.
    static constexpr int kGaussianFilterSize = 5;

    EccTracker(int width, int height, double epsilon = 0.001);

    // Cuts the template of a run: grey is the run's first frame in the tracker's grey
    // (greyFromRgbMean), mask the object's bitmap (255 inside), box the bounding box of
    // its polygon. motionType is OpenCV's: 1 Euclidean, 2 affine (3, homography, is
    // refused: returns false).
    bool Init(const std::uint8_t* grey, const std::uint8_t* mask, int motionType, BoundingBox box);

    // Aligns the new frame, given in the same grey as the template. On success: transform is the 2 x 3 float matrix
    // from template to search-region coordinates, templateOrigin and searchOrigin the
    // top-left corners of both regions, and the search region moves to the mask's new
    // place. On failure (no run, alignment failed or threw, mask lost) nothing changes.
    bool Track(const std::uint8_t* grey, cv::Mat& transform, float templateOrigin[2], float searchOrigin[2]);

    // Tracker: Start is Init on the object (mode 2 Rigid, 3 Affine) and keeps a copy of
    // its polygon; each Step aligns the new frame's grey and maps that first polygon,
    // never the previous result.
    bool Start(const std::uint8_t* rgbShown, const TrackedObject& object, int mode) override;
    bool Step(const TrackingFrames& frames, const TrackedObject& object, VertexList& out) override;

    int MotionType() const { return motionType; }
    BoundingBox TemplateBox() const { return templateBox; }
    BoundingBox SearchBox() const { return searchBox; }
    const cv::Mat& Template() const { return templateMat; }

private:
    // The last warp as a map from a region with its top-left corner at origin (frame
    // coordinates) to template coordinates.
    cv::Matx23f WarpFrom(cv::Point origin) const;

    int frameWidth;
    int frameHeight;
    double epsilon;
    int motionType = 0;
    bool ready = false;
    BoundingBox templateBox;
    BoundingBox searchBox;
    cv::Mat templateMat;     // grey template, pixels outside the mask at 128
    cv::Mat maskRoiMat;      // the start mask cut to the template's place
    cv::Mat fullGrey;        // work image of the frame size
    cv::Matx23f frameToTemplate;   // the warp found last, from frame to template coordinates
    std::unique_ptr<VertexList> eccStartMask;   // the run's first polygon
    std::vector<std::uint8_t> frameGrey;        // the frame of the step in the template's grey (its search region)
};

// width x height bytes: (R + G + B) / 3 of every pixel, truncated.
std::vector<std::uint8_t> greyFromRgbMean(const std::uint8_t* rgb, int width, int height);

}
