/*
 * Writes the project as XML through an OutputFile and an XmlWriter. Begin opens the file and
 * writes the video element and each layer, numbering the layers 1, 2, ... in the model's order and
 * recording each layer id's number. WriteFrame writes one mask element for each polygon the frame
 * has, Finish ends the document and closes the file, and Abort discards a file that is still open.
 */
#include "export/XmlExporter.h"

#include "model/KeyframeInterpolation.h"
#include "model/VOManager.h"

namespace ombrelix {

XmlExporter::XmlExporter(const VOManager& model, std::string path, std::string mediaPath)
    : model_(model), path_(std::move(path)), mediaPath_(std::move(mediaPath))
{
}

bool XmlExporter::Begin()
{
    if (!file_.Open(path_))
        return Fail(ExportError::CannotCreate, path_, file_.FailureReason());
    XmlVideo video;
    video.width = model_.GetWidth();
    video.height = model_.GetHeight();
    video.length = model_.GetFrameCount();
    video.fps = model_.GetFps();
    video.file = mediaPath_;
    writer_.Begin(video);
    // Cleared so that a second Begin numbers the layers from 1 again.
    int n = 0;
    numbers_.clear();
    for (const VO* layer : model_.GetLayers()) {
        XmlLayer l;
        l.number = ++n;
        l.depth = layer->depth;
        l.name = layer->GetName();
        l.description = layer->GetDescription();
        l.url = layer->GetUrl();
        l.red = layer->red;
        l.green = layer->green;
        l.blue = layer->blue;
        writer_.Layer(l);
        numbers_[layer->id] = n;
    }
    writer_.BeginMasks();
    // Writes are not checked one by one; the file's failure state is read once they are done.
    return file_.Failure() == FileFailure::None || Fail(ExportError::CannotWrite, path_, file_.FailureReason());
}

bool XmlExporter::WriteFrame(const ExportFrame& frame)
{
    // Sized to the layer count before FillFrameMasks fills it; only the first `count` entries are
    // read.
    masks_.resize(static_cast<std::size_t>(model_.GetLayerCount()));
    const int count = model_.FillFrameMasks(masks_.data(), frame.frame);
    for (int i = 0; i < count; ++i) {
        VOP* mask = masks_[static_cast<std::size_t>(i)];
        const VertexList* polygon = mask->polygon;
        // An interpolated mask's span evaluates this frame into its work polygon, which is written
        // instead of the stored one.
        if (mask->interpolated && mask->span) {
            mask->span->Evaluate(frame.frame);
            polygon = mask->span->work;
        }
        if (!polygon)
            continue;
        const auto number = numbers_.find(mask->layerId);
        // A layer id that Begin did not number is written as layer 0.
        writer_.Mask(number == numbers_.end() ? 0 : number->second, frame.frame, polygon->Vertices());
    }
    return file_.Failure() == FileFailure::None || Fail(ExportError::CannotWrite, path_, file_.FailureReason());
}

bool XmlExporter::Finish()
{
    writer_.End();
    if (!file_.Close())
        return Fail(file_.Failure() == FileFailure::Close ? ExportError::CannotClose : ExportError::CannotWrite, path_,
                    file_.FailureReason());
    // The path counts as written only after a clean close.
    written_.push_back(path_);
    return true;
}

void XmlExporter::Abort()
{
    if (file_.IsOpen())
        file_.Discard();
}

}
