#pragma once
// Export of the project as an XML description: the media, every layer, and every mask
// polygon of every frame, for other programs to read.

#include <string>
#include <unordered_map>
#include <vector>

#include "export/Exporter.h"
#include "export/OutputFile.h"
#include "export/XmlWriter.h"

namespace ombrelix {

class VOManager;
struct VOP;

class XmlExporter : public Exporter {
public:
    // mediaPath: the full path of the media file written into the description.
    XmlExporter(const VOManager& model, std::string path, std::string mediaPath);

    bool NeedsPictures() const override { return false; }
    bool Begin() override;
    bool WriteFrame(const ExportFrame& frame) override;
    bool Finish() override;
    void Abort() override;

private:
    const VOManager& model_;
    std::string path_;
    std::string mediaPath_;
    OutputFile file_;
    XmlWriter writer_{file_};
    std::unordered_map<int, int> numbers_;  // layer id -> number
    std::vector<VOP*> masks_;
};

}
