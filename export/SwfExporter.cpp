/*
 * Writes each layer of the model to its own SWF movie, numbered from 1 in list order. Begin opens
 * one OutputFile and SwfWriter per layer, styled in the layer's colour. WriteFrame hands every
 * writer that layer's mask polygon for the frame, or none. Finish ends and closes each movie, and
 * Abort removes those still open.
 */
#include "export/SwfExporter.h"

#include "model/KeyframeInterpolation.h"
#include "model/VOManager.h"

namespace ombrelix {

namespace {

// Only called once a failure is recorded, so None never reaches it.
ExportError::Kind KindOf(FileFailure failure)
{
    switch (failure) {
    case FileFailure::Create: return ExportError::CannotCreate;
    case FileFailure::Close: return ExportError::CannotClose;
    default: return ExportError::CannotWrite;
    }
}

}  // namespace

SwfExporter::SwfExporter(const VOManager& model, std::string base, std::uint8_t fillAlpha, std::string layerWord)
    : model_(model), base_(std::move(base)), fillAlpha_(fillAlpha), layerWord_(std::move(layerWord))
{
}

SwfExporter::~SwfExporter() = default;

std::string SwfExporter::LayerFileName(const std::string& base, const std::string& layerWord, int n)
{
    // Example: base /tmp/clip, the default word and n = 3 give /tmp/clip-layer_3.swf.
    return base + layerWord + std::to_string(n) + ".swf";
}

std::vector<std::string> SwfExporter::FileNames() const
{
    std::vector<std::string> names;
    const int count = model_.GetLayerCount();
    for (int n = 1; n <= count; ++n)
        names.push_back(LayerFileName(base_, layerWord_, n));
    return names;
}

bool SwfExporter::Begin()
{
    movies_.clear();
    const int frames = model_.GetFrameCount();
    if (frames > kSwfMaxFrames)
        return Fail(ExportError::TooManyFrames, base_);
    int n = 0;
    for (VO* layer : model_.GetLayers()) {
        auto movie = std::make_unique<Movie>();
        movie->layer = layer;
        const std::string name = LayerFileName(base_, layerWord_, ++n);
        // Movies opened before this one stay in movies_, where Abort finds and removes them.
        if (!movie->file.Open(name))
            return Fail(ExportError::CannotCreate, name, movie->file.FailureReason());
        SwfStyle style;
        style.line[0] = style.fill[0] = layer->red;
        style.line[1] = style.fill[1] = layer->green;
        style.line[2] = style.fill[2] = layer->blue;
        style.line[3] = 187;
        // Line and fill share the layer's colour; only the fill takes the opacity given to the
        // constructor.
        style.fill[3] = fillAlpha_;
        movie->writer.SetMovie(model_.GetWidth(), model_.GetHeight(), frames, model_.GetFps());
        movie->writer.SetStyle(style);
        movie->writer.Begin(movie->file);
        movies_.push_back(std::move(movie));
    }
    return true;
}

bool SwfExporter::WriteFrame(const ExportFrame& frame)
{
    for (auto& movie : movies_) {
        // polygons_ is reused for every layer and frame; it is sized back to one because an empty
        // mask clears it below.
        polygons_.resize(1);
        std::vector<int>& xy = polygons_[0].xy;
        xy.clear();
        if (VOP* mask = movie->layer->GetMask(frame.frame)) {
            const VertexList* polygon = mask->polygon;
            // An interpolated mask is evaluated for this frame, and its work polygon is used
            // instead of the stored one.
            if (mask->interpolated && mask->span) {
                mask->span->Evaluate(frame.frame);
                polygon = mask->span->work;
            }
            if (polygon)
                for (const Vertex& v : polygon->Vertices()) {
                    xy.push_back(TruncateCoordinate(v.x));
                    xy.push_back(TruncateCoordinate(v.y));
                }
        }
        // No vertices means no polygon, so the writer shows an empty frame and removes the
        // previous shape.
        if (xy.empty())
            polygons_.clear();
        movie->writer.Frame(polygons_);
        if (movie->file.Failure() != FileFailure::None)
            return Fail(KindOf(movie->file.Failure()), movie->file.Path(), movie->file.FailureReason());
    }
    return true;
}

bool SwfExporter::Finish()
{
    for (auto& movie : movies_) {
        const std::string name = movie->file.Path();
        if (!movie->writer.Finish())
            return Fail(ExportError::CannotWrite, name, "the movie does not hold the frames it announces");
        // On a failure here the later movies stay open in movies_ for Abort, while those already
        // closed stay on disk.
        if (!movie->file.Close())
            return Fail(KindOf(movie->file.Failure()), name, movie->file.FailureReason());
        written_.push_back(name);
    }
    movies_.clear();
    return true;
}

void SwfExporter::Abort()
{
    // Files closed whole stay; the others go.
    for (auto& movie : movies_)
        if (movie->file.IsOpen())
            movie->file.Discard();
    movies_.clear();
}

}
