#pragma once
// Export of the layers as SWF animations: one file per layer, named after the chosen base
// with the layer's number, showing the layer's mask polygon on every frame where it has
// one, filled and outlined in the layer's colour over a dark grey background.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "export/Exporter.h"
#include "export/OutputFile.h"
#include "export/SwfWriter.h"

namespace ombrelix {

class VO;
class VOManager;

class SwfExporter : public Exporter {
public:
    // base: the chosen path without extension; fillAlpha: opacity of the fill, the same
    // for every layer; layerWord: what stands between the base and the layer's number.
    SwfExporter(const VOManager& model, std::string base, std::uint8_t fillAlpha,
                std::string layerWord = "-layer_");
    ~SwfExporter() override;

    // The file of layer number n (from 1).
    static std::string LayerFileName(const std::string& base, const std::string& layerWord, int n);
    // The files the export will write, one per layer in list order.
    std::vector<std::string> FileNames() const;

    bool NeedsPictures() const override { return false; }
    bool Begin() override;
    bool WriteFrame(const ExportFrame& frame) override;
    bool Finish() override;
    void Abort() override;

private:
    struct Movie {
        VO* layer = nullptr;
        OutputFile file;
        SwfWriter writer;
    };

    const VOManager& model_;
    std::string base_;
    std::uint8_t fillAlpha_;
    std::string layerWord_;
    std::vector<std::unique_ptr<Movie>> movies_;
    std::vector<SwfPolygon> polygons_;
};

}
