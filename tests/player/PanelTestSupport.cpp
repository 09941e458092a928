/*
 * Builds the canvas fixture on the panel window: a 160 x 120 grey PNG in the temporary directory,
 * a one-layer model with its bitmap, both handed to the host and the canvas, then the picture
 * opened as a one-frame image and events pumped. At maps frame pixels through the canvas's current
 * geometry, and Mouse sends an event at that point straight to the canvas's handler.
 */
#include "tests/player/PanelTestSupport.h"

#include <opencv2/imgcodecs.hpp>

namespace ombrelix::test {

void CanvasWindowFixture::SetUp()
{
    PanelWindowFixture::SetUp();
    cv::Mat grey(H, W, CV_8UC3, cv::Scalar(100, 100, 100));
    const std::string file = dir.file("frame.png");
    ASSERT_TRUE(cv::imwrite(file, grey));
    // VertexList's frame size is static, so it must match this picture before any mask is built.
    VertexList::frameWidth = W;
    VertexList::frameHeight = H;
    buffers = std::make_unique<LayerBufferSet>(W, H);
    model = std::make_unique<VOManager>(25.0f, 1, W, H, buffers.get());
    model->AddLayer(1, 0, false);
    buffers->Add(1);
    host.model = model.get();
    host.selected = 1;
    player->SetModel(model.get());
    player->SetLayerBuffers(buffers.get());
    player->SetMediaKind(MEDIAKIND_IMAGE);
    player->SetFrameCount(1);
    ASSERT_TRUE(player->OpenImage(wxString::FromUTF8(file)));
    frame->SendSizeEvent();
    Pump();
}

wxPoint CanvasWindowFixture::At(int x, int y) const
{
    const ViewGeometry& g = player->Geometry();
    return wxPoint(g.FrameToWindowX(x), g.FrameToWindowY(y));
}

void CanvasWindowFixture::Mouse(wxEventType type, int x, int y, bool leftDown)
{
    wxMouseEvent event(type);
    const wxPoint p = At(x, y);
    event.SetPosition(p);
    event.m_leftDown = leftDown;
    event.SetEventObject(player);
    player->GetEventHandler()->ProcessEvent(event);
}

}
