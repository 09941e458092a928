#pragma once
// Writes rendered frames as image files: one numbered file per frame (the chosen name
// with "_" and the frame number counted from 1, six digits at least, before the
// extension), or a single image under the chosen name. The extension chooses the type.
// BMP, JPEG, PNG and TIFF are encoded on worker threads; other types go through an
// encoder the caller gives (the toolkit's), on the caller's thread.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "export/Exporter.h"

namespace ombrelix {

// Image types by extension.
enum class ImageType { Unknown, Bmp, Gif, Jpeg, Png, Tiff, Xpm };
ImageType ImageTypeOf(const std::string& path);

// The file of frame (counted from 0) in a sequence named after path: folder, name
// without its extension, "_", frame + 1 padded to six digits, ".", the extension. A path
// without extension gives a name ending in ".".
std::string SequenceFileName(const std::string& path, long long frame);

// Writes a packed RGB picture to path as the given type; false when it cannot.
using ImageEncoder = std::function<bool(const std::string& path, ImageType type, const std::uint8_t* rgb, int width,
                                        int height)>;

struct ImageExportOptions {
    std::string path;         // the chosen file
    bool sequence = true;     // false: one image written under path itself
    int width = 0;            // output size; 0 = the frame's
    int height = 0;
    ImageEncoder otherTypes;  // for GIF and XPM (and what else it knows); may be empty
    int threads = 0;          // 0 = as many as the machine has, at most 8
};

class ImageExporter : public Exporter {
public:
    explicit ImageExporter(ImageExportOptions options);
    ~ImageExporter() override;

    bool Begin() override;
    bool WriteFrame(const ExportFrame& frame) override;
    bool Finish() override;
    void Abort() override;

    // Scales a packed RGB picture as the export does: box averaging when both sides
    // shrink, bicubic otherwise.
    static std::vector<std::uint8_t> Scale(const std::uint8_t* rgb, int width, int height, int toWidth, int toHeight);
    // Encodes with the built-in encoders (BMP, JPEG, PNG, TIFF) into bytes; false for
    // other types.
    static bool Encode(ImageType type, const std::uint8_t* rgb, int width, int height, std::vector<std::uint8_t>& out);

private:
    struct Job {
        int frame = 0;
        std::string file;
        std::vector<std::uint8_t> rgb;
        int width = 0, height = 0;
    };
    void Work();
    // Scales, encodes and writes one job; false with a failure recorded.
    bool Save(Job& job, std::vector<std::uint8_t>& bytes);
    void RecordFailure(int frame, ExportError::Kind kind, const std::string& file,
                       const std::string& detail = std::string());
    void StopWorkers(bool dropQueued);
    void RemoveAfterFailure();

    ImageExportOptions options_;
    ImageType type_ = ImageType::Unknown;
    bool builtIn_ = false;
    std::vector<std::thread> workers_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::unique_ptr<Job>> queue_;
    std::vector<std::unique_ptr<Job>> spare_;
    int busy_ = 0;
    bool stopping_ = false;
    int failedFrame_ = -1;            // the first frame that failed, -1 for none
    ExportError failure_;
    std::vector<std::pair<int, std::string>> done_;  // frames written whole
};

}
