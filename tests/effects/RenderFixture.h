#pragma once
// Small frames, masks and layers for the renderer tests.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "effects/FrameRenderer.h"
#include "model/VO.h"

namespace ombrelix::fixtures {

// A textured R, G, B frame: gradients, a few shapes and fixed noise, so that filters,
// edges and colour changes all show.
inline cv::Mat TexturedFrame(int width, int height)
{
    cv::Mat frame(height, width, CV_8UC3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            frame.at<cv::Vec3b>(y, x) = cv::Vec3b(static_cast<uchar>(x * 255 / width),
                                                  static_cast<uchar>(y * 255 / height),
                                                  static_cast<uchar>((x + y) * 3 % 256));
    cv::circle(frame, cv::Point(width / 2, height / 2), height / 5, cv::Scalar(250, 40, 30), -1);
    cv::rectangle(frame, cv::Rect(width / 3, height / 3, width / 6, height / 8), cv::Scalar(20, 200, 60), -1);
    cv::line(frame, cv::Point(0, height - 1), cv::Point(width - 1, 0), cv::Scalar(255, 255, 255), 3);
    cv::Mat noise(height, width, CV_8UC3);
    cv::RNG rng(1234);
    rng.fill(noise, cv::RNG::UNIFORM, 0, 24);
    cv::add(frame, noise, frame);
    return frame;
}

// A frame-size mask holding one filled ellipse.
inline cv::Mat EllipseMask(int width, int height, cv::Point centre, cv::Size axes)
{
    cv::Mat mask = cv::Mat::zeros(height, width, CV_8UC1);
    cv::ellipse(mask, centre, axes, 0, 0, 360, cv::Scalar(255), -1);
    return mask;
}

// The bounding box of a mask's set pixels.
inline BoundingBox BoxOf(const cv::Mat& mask)
{
    const cv::Rect r = cv::boundingRect(mask);
    return BoundingBox{r.x, r.y, r.y + r.height - 1, r.x + r.width - 1};
}

// A layer with only effect `id` on, its edges hard and nothing of the frame showing
// through.
inline std::unique_ptr<VO> LayerWith(int layerId, int effectId)
{
    auto layer = std::make_unique<VO>(1);
    layer->id = layerId;
    for (EffectSlot& s : layer->slots)
        s.enabled = 0;
    EffectSlot& slot = layer->slots[static_cast<std::size_t>(effectId)];
    slot.enabled = 1;
    if (effectId >= EFFECT_ORIGINAL) {
        slot.params[3].value = 0;                 // mating radius
        if (effectId != EFFECT_ORIGINAL)
            slot.params[4].value = 0;             // blend
    }
    return layer;
}

// Layers by id and the masks of one frame, rendered with a FrameRenderer.
struct Scene {
    cv::Mat frame;
    std::vector<cv::Mat> maskImages;   // kept alive for the masks' bytes
    RenderInput input;
    std::map<int, VO*> layers;

    explicit Scene(const cv::Mat& f) : frame(f.clone())
    {
        input.frame = frame.data;
        input.width = frame.cols;
        input.height = frame.rows;
    }
    RenderMask& Add(const cv::Mat& mask, VO& layer, BoundingBox box)
    {
        maskImages.push_back(mask.clone());
        RenderMask m;
        m.maskBytes = maskImages.back().data;
        m.box = box;
        m.layerId = layer.id;
        m.red = 255;
        layers[layer.id] = &layer;
        input.masks.push_back(m);
        for (std::size_t i = 0; i < input.masks.size(); ++i)
            input.masks[i].maskBytes = maskImages[i].data;
        return input.masks.back();
    }
    RenderMask& Add(const cv::Mat& mask, VO& layer) { return Add(mask, layer, BoxOf(mask)); }
    FrameRenderer::LayerResolver Resolver()
    {
        return [this](int id) -> VO* {
            auto it = layers.find(id);
            return it == layers.end() ? nullptr : it->second;
        };
    }
    cv::Mat Render(FrameRenderer& renderer, int frameNumber = 0, const FrameRenderer::FailureReport& failed = {})
    {
        cv::Mat out(frame.size(), CV_8UC3, cv::Scalar::all(0));
        renderer.RenderEffects(input, Resolver(), frameNumber, failed, out.data);
        return out;
    }
    cv::Mat Render()
    {
        FrameRenderer renderer;
        return Render(renderer);
    }
};

}
