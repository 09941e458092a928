/*
 * Converts packed RGB frames to a mean grey and aligns a masked grey template, cut from a run's
 * first frame, with a search region of each new frame using OpenCV's ECC. Init cuts the template
 * and its mask with a margin and sets the stored warp to a pure shift; Track restarts ECC from the
 * last warp rebased onto the current search region, then warps the mask to place the next search
 * region. Start must come before Step: frameToTemplate, searchBox and the kept polygon carry from
 * step to step. Step converts only the search region's rows and maps the run's first polygon into
 * the new frame.
 */
#include "tracking/EccTracker.h"

#include <algorithm>

#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include "geometry/VertexList.h"

namespace ombrelix {

namespace {

// (R + G + B) / 3, truncated, of `count` packed RGB pixels.
void MeanGreyOf(const std::uint8_t* rgb, std::uint8_t* grey, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        // The sum is at most 765, so int holds it; for example (10, 20, 31) gives 61 / 3 = 20.
        const int sum = rgb[3 * i] + rgb[3 * i + 1] + rgb[3 * i + 2];
        grey[i] = static_cast<std::uint8_t>(sum / 3);
    }
}

}

std::vector<std::uint8_t> greyFromRgbMean(const std::uint8_t* rgb, int width, int height)
{
    // The size_t product keeps large frames from overflowing int.
    const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::vector<std::uint8_t> grey(n);
    MeanGreyOf(rgb, grey.data(), n);
    return grey;
}

EccTracker::EccTracker(int width, int height, double eps) : frameWidth(width), frameHeight(height), epsilon(eps) {}

bool EccTracker::Init(const std::uint8_t* source, const std::uint8_t* mask, int type, BoundingBox box)
{
    ready = false;
    templateMat.release();
    maskRoiMat.release();
    // ready is cleared and both images released first, so a refused type leaves no old run usable.
    if (type != cv::MOTION_EUCLIDEAN && type != cv::MOTION_AFFINE) {
        return false;
    }
    const int W = frameWidth, H = frameHeight;
    std::vector<std::uint8_t> grey(source, source + static_cast<std::size_t>(W) * static_cast<std::size_t>(H));
    const std::size_t n = grey.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Any mask value other than 255 counts as outside and becomes mid-grey.
        if (mask[i] != 255) {
            grey[i] = 128;
        }
    }
    motionType = type;
    // Example: xMin 10 with margin 40 clamps to 0, so the template may be asymmetric around the
    // object.
    templateBox.xMin = std::clamp(box.xMin - kMargin, 0, W - 1);
    templateBox.yMin = std::clamp(box.yMin - kMargin, 0, H - 1);
    templateBox.xMax = std::clamp(box.xMax + kMargin, 0, W - 1);
    templateBox.yMax = std::clamp(box.yMax + kMargin, 0, H - 1);
    searchBox = templateBox;
    const cv::Rect rect(templateBox.xMin, templateBox.yMin, templateBox.xMax - templateBox.xMin + 1,
                        templateBox.yMax - templateBox.yMin + 1);
    // Only an inverted box, with min still above max after clamping, gives an empty rect here.
    if (rect.width <= 0 || rect.height <= 0) {
        return false;
    }
    cv::Mat(H, W, CV_8UC1, grey.data())(rect).copyTo(templateMat);
    cv::Mat(H, W, CV_8UC1, const_cast<std::uint8_t*>(mask))(rect).copyTo(maskRoiMat);
    // A pure shift: frame point (rect.x, rect.y) maps to template (0, 0).
    frameToTemplate = cv::Matx23f(1, 0, static_cast<float>(-rect.x), 0, 1, static_cast<float>(-rect.y));
    ready = true;
    return true;
}

cv::Matx23f EccTracker::WarpFrom(cv::Point origin) const
{
    const cv::Matx23f& m = frameToTemplate;
    // Composes the stored warp with a shift by origin. Example: a stored shift of (-100, -50) with
    // origin (100, 50) gives the identity.
    return cv::Matx23f(m(0, 0), m(0, 1), m(0, 0) * origin.x + m(0, 1) * origin.y + m(0, 2), m(1, 0), m(1, 1),
                       m(1, 0) * origin.x + m(1, 1) * origin.y + m(1, 2));
}

bool EccTracker::Track(const std::uint8_t* grey, cv::Mat& transform, float templateOrigin[2], float searchOrigin[2])
{
    if (!ready) {
        return false;
    }
    const cv::Rect region(searchBox.xMin, searchBox.yMin, searchBox.xMax - searchBox.xMin + 1,
                          searchBox.yMax - searchBox.yMin + 1);
    if (region.width <= 0 || region.height <= 0) {
        return false;
    }
    // A header over the caller's buffer with no copy, so grey must outlive this call.
    const cv::Mat search = cv::Mat(frameHeight, frameWidth, CV_8UC1, const_cast<std::uint8_t*>(grey))(region);
    // The alignment starts from the warp found last, carried over to this region (the
    // identity on the first step): the object's turn and shear so far are kept, and the
    // region's shift against the template is exact even where either was clamped to the
    // frame's edge.
    const cv::Matx23f start = WarpFrom(region.tl());
    cv::Mat warp(start, true);
    // Only the object's own pixels of the template take part: its surroundings, grey in
    // the template, would otherwise pull the alignment towards the frame's background.
    double rho = -1.0;
    try {
        // search is passed as ECC's template and templateMat as its input, so warp maps
        // search-region coordinates to template coordinates; the mask applies to templateMat.
        rho = cv::findTransformECC(search, templateMat, warp, motionType,
                                   cv::TermCriteria(cv::TermCriteria::COUNT + cv::TermCriteria::EPS, kIterations,
                                                    epsilon),
                                   maskRoiMat, kGaussianFilterSize);
    } catch (const cv::Exception&) {
        return false;
    }
    if (rho == -1.0) {
        return false;
    }
    // The start mask follows the warp; its box gives the next search region.
    cv::Mat warped;
    // With WARP_INVERSE_MAP each region pixel samples the mask at its template point; nearest
    // sampling keeps values at 0 or 255.
    cv::warpAffine(maskRoiMat, warped, warp, region.size(), cv::INTER_NEAREST | cv::WARP_INVERSE_MAP,
                   cv::BORDER_CONSTANT, cv::Scalar(0));
    // Sentinels: mx1 stays -1 only when no pixel is 255.
    int mx0 = warped.cols, my0 = warped.rows, mx1 = -1, my1 = -1;
    for (int y = 0; y < warped.rows; ++y) {
        const std::uint8_t* row = warped.ptr<std::uint8_t>(y);
        for (int x = 0; x < warped.cols; ++x) {
            if (row[x] == 255) {
                mx0 = std::min(mx0, x);
                mx1 = std::max(mx1, x);
                my0 = std::min(my0, y);
                my1 = std::max(my1, y);
            }
        }
    }
    if (mx1 < 0) {
        return false;   // the mask left the search region: no place to search next
    }
    // The inverse maps template coordinates to search-region coordinates.
    cv::invertAffineTransform(warp, transform);
    const cv::Matx23f found(warp);
    // Undoes WarpFrom's shift so the stored warp starts at frame coordinates. With an identity
    // linear part, a found x shift of 7 on a region at x 100 is stored as -93.
    frameToTemplate = cv::Matx23f(found(0, 0), found(0, 1), found(0, 2) - found(0, 0) * region.x - found(0, 1) * region.y,
                                  found(1, 0), found(1, 1), found(1, 2) - found(1, 0) * region.x - found(1, 1) * region.y);
    // Both origins are those used in this step, read before searchBox moves.
    templateOrigin[0] = static_cast<float>(templateBox.xMin);
    templateOrigin[1] = static_cast<float>(templateBox.yMin);
    searchOrigin[0] = static_cast<float>(searchBox.xMin);
    searchOrigin[1] = static_cast<float>(searchBox.yMin);
    BoundingBox next;
    // The mask's bounds, moved to frame coordinates and widened by kMargin, clamped to the frame.
    next.xMin = std::max(searchBox.xMin + mx0 - kMargin, 0);
    next.yMin = std::max(searchBox.yMin + my0 - kMargin, 0);
    next.xMax = std::min(searchBox.xMin + mx1 + kMargin, frameWidth - 1);
    next.yMax = std::min(searchBox.yMin + my1 + kMargin, frameHeight - 1);
    searchBox = next;
    return true;
}

bool EccTracker::Start(const std::uint8_t* rgbShown, const TrackedObject& object, int mode)
{
    eccStartMask.reset();
    // Any other mode gives -1, which Init refuses.
    const int type = mode == 2 ? cv::MOTION_EUCLIDEAN : mode == 3 ? cv::MOTION_AFFINE : -1;
    if (!rgbShown || !object.Mask().isContinuous() ||
        !Init(greyFromRgbMean(rgbShown, frameWidth, frameHeight).data(), object.Mask().ptr<std::uint8_t>(), type,
              object.polygon.GetBoundingBox())) {
        return false;
    }
    // Every Step maps this copy, so errors do not build up across steps.
    eccStartMask = std::make_unique<VertexList>(nullptr, object.polygon);
    return true;
}

bool EccTracker::Step(const TrackingFrames& frames, const TrackedObject&, VertexList& out)
{
    if (!eccStartMask || !frames.rgbCur) {
        return false;
    }
    // The new frame in the template's grey. The alignment reads the search region alone,
    // so only its rows are converted, into a frame-size buffer kept from step to step.
    const std::size_t w = static_cast<std::size_t>(frameWidth);
    // resize keeps earlier contents; pixels outside the search region stay stale, which is
    // harmless because Track reads only that region.
    frameGrey.resize(w * static_cast<std::size_t>(frameHeight));
    // An inverted box converts nothing; Track then fails on the empty region.
    if (searchBox.xMin <= searchBox.xMax) {
        const auto x0 = static_cast<std::size_t>(searchBox.xMin);
        const auto count = static_cast<std::size_t>(searchBox.xMax - searchBox.xMin + 1);
        for (int y = searchBox.yMin; y <= searchBox.yMax; ++y) {
            const std::size_t start = static_cast<std::size_t>(y) * w + x0;
            MeanGreyOf(frames.rgbCur + 3 * start, frameGrey.data() + start, count);
        }
    }
    cv::Mat transform;
    float t[2], s[2];
    if (!Track(frameGrey.data(), transform, t, s)) {
        return false;
    }
    // Template coordinates are reached by subtracting the template origin, the inverse warp gives
    // search-region coordinates, and adding the search origin gives frame coordinates.
    VertexList moved(out.buffer, *eccStartMask);
    moved.Translate(-t[0], -t[1]);
    moved.ApplyAffine(cv::Matx23f(transform));
    moved.Translate(s[0], s[1]);
    out = std::move(moved);
    return true;
}

}
