#include "effects/FrameRenderer.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <opencv2/imgproc.hpp>

#include "kernels/ColourKernels.h"
#include "model/VO.h"

namespace ombrelix {
namespace {

constexpr int kBorderOnly = 1, kBorderRadius = 2, kMatingRadius = 3, kBlend = 4;

// The object's box clamped to the frame; false when it lies wholly outside.
bool ClampBox(const BoundingBox& box, int width, int height, BoundingBox& out)
{
    out = box;
    if (out.xMin >= width || out.yMin >= height || out.xMax < 0 || out.yMax < 0)
        return false;
    out.xMin = std::max(out.xMin, 0);
    out.yMin = std::max(out.yMin, 0);
    out.xMax = std::min(out.xMax, width - 1);
    out.yMax = std::min(out.yMax, height - 1);
    return out.xMin <= out.xMax && out.yMin <= out.yMax;
}

// The part of image under rect (coordinates of the image bordered by the margin), the
// pixels past the image's edge made by borderType.
void BorderedCrop(const cv::Mat& image, const cv::Rect& rect, int borderType, cv::Mat& out)
{
    const cv::Rect wanted(rect.x - kEffectMargin, rect.y - kEffectMargin, rect.width, rect.height);
    const cv::Rect inside = wanted & cv::Rect(0, 0, image.cols, image.rows);
    const int top = inside.y - wanted.y;
    const int left = inside.x - wanted.x;
    const int bottom = wanted.br().y - inside.br().y;
    const int right = wanted.br().x - inside.br().x;
    cv::copyMakeBorder(image(inside), out, top, bottom, left, right, borderType | cv::BORDER_ISOLATED,
                       cv::Scalar::all(0));
}

// The rectangle holding every non-zero byte of a frame-size mask (empty when none).
cv::Rect MaskExtent(const cv::Mat& mask)
{
    return cv::boundingRect(mask);
}

// Every frame the effects make and free working images of several megabytes (Neon's
// floating-point images of one 500-pixel object come to about 20 MB). glibc gives memory
// freed at the top of its heap back to the kernel once more of it lies free there than a
// limit that starts at 128 KB and only grows to twice the largest block the process has
// mapped apart and freed. During the first export of a process that limit stayed below
// what one frame frees until the encoder closed and freed its own large blocks, so every
// frame's images were faulted in again page by page, at a fifth of the speed of the next
// export (the effects view suffered alike until then). From the first renderer on, the
// allocator keeps what it would keep after that release: blocks up to 32 MB come from the
// heap, and up to 64 MB may lie free at its top.
void KeepWorkingMemory()
{
#if defined(__GLIBC__)
    static std::once_flag once;
    std::call_once(once, [] {
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TRIM_THRESHOLD, 64 << 20);
    });
#endif
}

std::vector<const RenderMask*> VisibleMasks(const RenderInput& input)
{
    std::vector<const RenderMask*> out;
    for (const RenderMask& m : input.masks)
        if (!m.hidden && m.maskBytes)
            out.push_back(&m);
    return out;
}

}

FrameRenderer::FrameRenderer(const EffectTable& table) : table_(table)
{
    KeepWorkingMemory();
}

void FrameRenderer::RenderEffects(const RenderInput& input, const LayerResolver& layers, int frameNumber,
                                  const FailureReport& failed, std::uint8_t* out)
{
    const int w = input.width, h = input.height;
    if (!input.frame || !out || w <= 0 || h <= 0)
        return;
    std::memcpy(out, input.frame, static_cast<std::size_t>(w) * h * 3);
    work_ = cv::Mat(h, w, CV_8UC3, out);
    bordered_ = false;
    input_ = &input;

    for (const RenderMask& mask : input.masks) {
        if (mask.hidden || !mask.maskBytes)
            continue;
        VO* layer = layers ? layers(mask.layerId) : nullptr;
        if (layer)
            RenderObject(input, mask, *layer, failed);
    }
    if (bordered_)
        borderedWork_(cv::Rect(kEffectMargin, kEffectMargin, w, h)).copyTo(work_);

    // The overlays of every object come after all the pixel effects.
    const std::array<int, EFFECT_COUNT>& order = effectOrder();
    for (const RenderMask& mask : input.masks) {
        if (mask.hidden)
            continue;
        VO* layer = layers ? layers(mask.layerId) : nullptr;
        if (!layer)
            continue;
        for (int id : order) {
            const EffectEntry& entry = table_[static_cast<std::size_t>(id)];
            const EffectSlot& slot = layer->slots[static_cast<std::size_t>(id)];
            if (!entry.draw || slot.enabled != 1)
                continue;
            OverlayJob job;
            job.frame = work_;
            job.box = mask.box;
            job.layer = layer;
            job.slot = &slot;
            job.frameNumber = frameNumber;
            job.painter = painter_;
            entry.draw(job);
        }
    }
    input_ = nullptr;
}

void FrameRenderer::RenderObject(const RenderInput& input, const RenderMask& mask, VO& layer,
                                 const FailureReport& failed)
{
    const int w = input.width, h = input.height;
    BoundingBox b;
    if (!ClampBox(mask.box, w, h, b))
        return;
    // The box grown by the margin, in the coordinates of the bordered frame.
    const cv::Rect box(b.xMin, b.yMin, b.xMax - b.xMin + 1 + 2 * kEffectMargin, b.yMax - b.yMin + 1 + 2 * kEffectMargin);
    const cv::Mat frame(h, w, CV_8UC3, const_cast<std::uint8_t*>(input.frame));
    const cv::Mat maskImage(h, w, CV_8UC1, const_cast<std::uint8_t*>(mask.maskBytes));
    cv::Mat crop, maskCrop;
    bool cut = false;

    for (int id : effectOrder()) {
        const EffectEntry& entry = table_[static_cast<std::size_t>(id)];
        EffectSlot& slot = layer.slots[static_cast<std::size_t>(id)];
        if (!entry.apply || slot.enabled != 1)
            continue;
        if (!cut) {
            // Every object's first effect starts from the untouched frame.
            BorderedCrop(frame, box, cv::BORDER_REPLICATE, crop);
            BorderedCrop(maskImage, box, cv::BORDER_CONSTANT, maskCrop);
            cut = true;
        }
        EffectJob job;
        job.crop = crop;
        job.mask = maskCrop;
        job.box = box;
        job.frameWidth = w;
        job.frameHeight = h;
        job.slot = &slot;
        bool produced = true;
        if (entry.guarded) {
            try {
                produced = entry.apply(job);
            } catch (...) {
                // Off first, so that the next frames do not fail again; what the effect
                // had done is blended as if it had finished.
                slot.enabled = 0;
                if (failed)
                    failed(layer.id, id);
            }
        } else {
            produced = entry.apply(job);
        }
        if (!produced)
            continue;
        crop = job.crop;
        maskCrop = job.mask;

        cv::Mat blendMask = maskCrop;
        if (EffectValue(slot, kBorderOnly) != 0) {
            blendMask = maskCrop.clone();
            borderBand(blendMask, EffectValue(slot, kBorderRadius));
        }
        const int blend = id == EFFECT_ORIGINAL ? 0 : EffectValue(slot, kBlend);
        cv::Mat target = WorkRegion(job.box);
        if (job.crop.size() != target.size() || blendMask.size() != target.size())
            continue;
        blendThroughMask(job.crop, blendMask, target, EffectValue(slot, kMatingRadius), blend, 0, 0,
                         target.rows - 1, target.cols - 1);
        if (id != EFFECT_ZOOM)
            target.copyTo(crop);   // the next effect starts from the blended result
    }
}

cv::Mat FrameRenderer::WorkRegion(const cv::Rect& rect)
{
    const int w = input_->width, h = input_->height;
    const cv::Rect inner(kEffectMargin, kEffectMargin, w, h);
    if (!bordered_) {
        if ((rect & inner) == rect)
            return work_(rect - cv::Point(kEffectMargin, kEffectMargin));
        // The first region that reaches past the frame's edge: from now on the work goes
        // on in the frame bordered by its own edge pixels.
        const cv::Mat frame(h, w, CV_8UC3, const_cast<std::uint8_t*>(input_->frame));
        cv::copyMakeBorder(frame, borderedWork_, kEffectMargin, kEffectMargin, kEffectMargin, kEffectMargin,
                           cv::BORDER_REPLICATE);
        work_.copyTo(borderedWork_(inner));
        bordered_ = true;
    }
    return borderedWork_(rect & cv::Rect(0, 0, borderedWork_.cols, borderedWork_.rows));
}

void RenderMaskOverlay(const RenderInput& input, bool surfaces, bool contours, bool editing, float alpha,
                       std::uint8_t* display, float* weights, std::uint8_t* out)
{
    const int w = input.width, h = input.height;
    if (!input.frame || !display || !weights || !out || w <= 0 || h <= 0)
        return;
    const std::size_t pixels = static_cast<std::size_t>(w) * h;
    std::memcpy(display, input.frame, pixels * 3);
    std::fill(weights, weights + pixels, 0.0f);
    std::memcpy(out, input.frame, pixels * 3);
    const bool drawContours = contours && !editing;
    if (!surfaces && !drawContours)
        return;

    const cv::Mat element = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(3, 3), cv::Point(1, 1));
    std::vector<cv::Rect> touched;
    cv::Mat eroded;
    for (const RenderMask* m : VisibleMasks(input)) {
        const cv::Mat mask(h, w, CV_8UC1, const_cast<std::uint8_t*>(m->maskBytes));
        const cv::Rect extent = MaskExtent(mask);
        if (extent.empty())
            continue;
        touched.push_back(extent);
        // One ring more on every side (where the frame has one), so that the extent's own
        // pixels see their true neighbours; past the frame's edge counts as inside.
        const cv::Rect ring =
            cv::Rect(extent.x - 1, extent.y - 1, extent.width + 2, extent.height + 2) & cv::Rect(0, 0, w, h);
        if (drawContours)
            cv::erode(mask(ring), eroded, element, cv::Point(1, 1), 1, cv::BORDER_CONSTANT | cv::BORDER_ISOLATED,
                      cv::morphologyDefaultBorderValue());
        for (int y = extent.y; y < extent.y + extent.height; ++y) {
            const std::uint8_t* mr = m->maskBytes + static_cast<std::size_t>(y) * w;
            const std::uint8_t* er = drawContours ? eroded.ptr<std::uint8_t>(y - ring.y) : nullptr;
            std::uint8_t* dr = display + static_cast<std::size_t>(y) * w * 3;
            float* wr = weights + static_cast<std::size_t>(y) * w;
            for (int x = extent.x; x < extent.x + extent.width; ++x) {
                if (mr[x] != 255)
                    continue;
                const bool edge = drawContours && er[x - ring.x] != 255;
                if (!edge && !surfaces)
                    continue;
                dr[3 * x] = m->red;
                dr[3 * x + 1] = m->green;
                dr[3 * x + 2] = m->blue;
                wr[x] = edge ? 1.0f : alpha;
            }
        }
    }
    for (const cv::Rect& r : touched) {
        for (int y = r.y; y < r.y + r.height; ++y) {
            const std::size_t row = static_cast<std::size_t>(y) * w;
            const float* wr = weights + row;
            const std::uint8_t* dr = display + row * 3;
            const std::uint8_t* orow = input.frame + row * 3;
            std::uint8_t* outRow = out + row * 3;
            for (int x = r.x; x < r.x + r.width; ++x) {
                const float k = wr[x];
                if (k == 0.0f)
                    continue;
                for (int c = 3 * x; c < 3 * x + 3; ++c)
                    outRow[c] = static_cast<std::uint8_t>(static_cast<float>(dr[c]) * k +
                                                          static_cast<float>(orow[c]) * (1.0f - k));
            }
        }
    }
}

void RenderMasksOnly(const RenderInput& input, std::uint8_t* out)
{
    const int w = input.width, h = input.height;
    if (!out || w <= 0 || h <= 0)
        return;
    std::memset(out, 0, static_cast<std::size_t>(w) * h * 3);
    for (const RenderMask* m : VisibleMasks(input)) {
        const cv::Mat mask(h, w, CV_8UC1, const_cast<std::uint8_t*>(m->maskBytes));
        const cv::Rect extent = MaskExtent(mask);
        if (extent.empty())
            continue;
        // In one pass over the extent, with no temporary comparison image.
        for (int y = extent.y; y < extent.y + extent.height; ++y) {
            const std::uint8_t* mr = m->maskBytes + static_cast<std::size_t>(y) * w;
            std::uint8_t* dr = out + static_cast<std::size_t>(y) * w * 3;
            for (int x = extent.x; x < extent.x + extent.width; ++x) {
                if (mr[x] == 255) {
                    dr[3 * x] = m->red;
                    dr[3 * x + 1] = m->green;
                    dr[3 * x + 2] = m->blue;
                }
            }
        }
    }
}

}
