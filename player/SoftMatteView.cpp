/*
 * Composes the soft-matte displays. The selected polygon is filled into a fresh mask, and
 * computeSoftMatte derives a per-pixel alpha and an un-mixed foreground from the frame. The alpha
 * is then smoothed and either shown as grey or used to blend the foreground over blue. A polygon
 * with fewer than 3 vertices has no area, so the display is filled flat.
 */
#include "player/SoftMatteView.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "effects/SoftMatte.h"
#include "geometry/MaskBitmap.h"
#include "geometry/VertexList.h"

namespace ombrelix {

void ComposeSoftMatte(int mode, const std::uint8_t* frameRgb, const VertexList* polygon, int width, int height,
                      std::uint8_t* display)
{
    const std::size_t n = static_cast<std::size_t>(width) * height;
    if (!polygon || polygon->GetCount() < 3) {
        for (std::size_t i = 0; i < n; ++i) {
            display[3 * i] = 0;
            display[3 * i + 1] = 0;
            // With no usable polygon, mode 4 gives pure blue (0,0,255) and every other mode gives
            // black.
            display[3 * i + 2] = mode == DISPLAY_SOFT_MATTE_OVER_BLUE ? 255 : 0;
        }
        return;
    }
    cv::Mat mask(height, width, CV_8UC1);
    FillPolygonMask(polygon->Vertices(), mask);
    std::vector<float> alpha(n);
    std::vector<std::uint8_t> foreground(3 * n);
    computeSoftMatte(frameRgb, mask.data, width, height, 1, alpha.data(), foreground.data());

    cv::Mat smooth;
    // The alpha (0..1) is scaled to 0..255, saturating, and then blurred with sigma 1; the kernel
    // size follows from sigma.
    cv::Mat(height, width, CV_32FC1, alpha.data()).convertTo(smooth, CV_8U, 255.0);
    cv::GaussianBlur(smooth, smooth, cv::Size(0, 0), 1.0);
    const std::uint8_t* a = smooth.ptr<std::uint8_t>();
    for (std::size_t i = 0; i < n; ++i) {
        if (mode == DISPLAY_SOFT_MATTE_GREY) {
            display[3 * i] = display[3 * i + 1] = display[3 * i + 2] = a[i];
            continue;
        }
        // The smoothed alpha blends the foreground over blue. At 255 the foreground is kept as it
        // is, at 0 the pixel is (0,0,255), and at 128 (w≈0.502) the blue channel is fg*0.502 +
        // 127.
        const float w = a[i] / 255.0f;
        display[3 * i] = static_cast<std::uint8_t>(foreground[3 * i] * w);
        display[3 * i + 1] = static_cast<std::uint8_t>(foreground[3 * i + 1] * w);
        display[3 * i + 2] = static_cast<std::uint8_t>(foreground[3 * i + 2] * w + (1.0f - w) * 255.0f);
    }
}

}
