/*
 * Writes frames as image files, either directly or through a pool of worker threads. Begin clears
 * partial files left by an interrupted export and takes the type from the first file name; for
 * BMP, JPEG, PNG and TIFF it also starts the workers. Other types are encoded by the caller's
 * encoder inside WriteFrame itself. For the built-in types, WriteFrame copies each picture into a
 * Job on a bounded queue; the workers scale, encode and write it, and the earliest failing frame
 * is recorded. Queue, failure and result state is shared under mutex_, with changed_ signalled on
 * each change; Finish or Abort joins the workers and builds the list of written files.
 */
#include "export/ImageExporter.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "export/OutputFile.h"
#include "platform/AsciiCase.h"

namespace ombrelix {

namespace {

// Folder (with its final "/"), name and extension of the file part of a path.
void SplitPath(const std::string& path, std::string& folder, std::string& name, std::string& extension)
{
    // Only the last "/" and the last dot count: "a/b/clip.tar.gz" gives "a/b/", "clip.tar" and
    // "gz".
    const std::size_t slash = path.rfind('/');
    folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = file.rfind('.');
    name = dot == std::string::npos ? file : file.substr(0, dot);
    extension = dot == std::string::npos ? std::string() : file.substr(dot + 1);
}

bool BuiltIn(ImageType t)
{
    return t == ImageType::Bmp || t == ImageType::Jpeg || t == ImageType::Png || t == ImageType::Tiff;
}

// Removes the partial files an earlier export of the same name left when it was cut short
// (the program ended during it): for a sequence, those of every frame.
void RemoveStalePartials(const ImageExportOptions& options)
{
    if (!options.sequence) {
        std::remove((options.path + ".partial").c_str());
        return;
    }
    std::string folder, name, extension;
    SplitPath(options.path, folder, name, extension);
    const std::string head = name + "_", tail = "." + extension + ".partial";
    std::error_code ec;
    // A listing error ends the scan quietly; an empty folder means the current one.
    for (std::filesystem::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string file = it->path().filename().string();
        // Matches name_, then at least six characters, then .ext.partial, as in
        // clip_000012.png.partial; the middle part must be all digits.
        if (file.size() < head.size() + 6 + tail.size() || file.compare(0, head.size(), head) != 0 ||
            file.compare(file.size() - tail.size(), tail.size(), tail) != 0)
            continue;
        const std::string number = file.substr(head.size(), file.size() - head.size() - tail.size());
        if (std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
            std::filesystem::remove(it->path(), ec);
    }
}

}  // namespace

ImageType ImageTypeOf(const std::string& path)
{
    std::string folder, name, extension;
    SplitPath(path, folder, name, extension);
    const std::string e = AsciiLower(extension);
    if (e == "bmp")
        return ImageType::Bmp;
    if (e == "gif")
        return ImageType::Gif;
    if (e == "jpg" || e == "jpeg" || e == "jpe")
        return ImageType::Jpeg;
    if (e == "png")
        return ImageType::Png;
    if (e == "tif" || e == "tiff")
        return ImageType::Tiff;
    if (e == "xpm")
        return ImageType::Xpm;
    return ImageType::Unknown;
}

std::string SequenceFileName(const std::string& path, long long frame)
{
    std::string folder, name, extension;
    SplitPath(path, folder, name, extension);
    // Frame 41 of "out/clip.png" gives "out/clip_000042.png"; numbers longer than six digits are
    // not cut.
    std::string number = std::to_string(frame + 1);
    if (number.size() < 6)
        number.insert(0, 6 - number.size(), '0');
    return folder + name + "_" + number + "." + extension;
}

ImageExporter::ImageExporter(ImageExportOptions options) : options_(std::move(options)) {}

// Drops queued jobs and joins the threads so no worker outlives the object.
ImageExporter::~ImageExporter() { StopWorkers(true); }

std::vector<std::uint8_t> ImageExporter::Scale(const std::uint8_t* rgb, int width, int height, int toWidth, int toHeight)
{
    std::vector<std::uint8_t> out(static_cast<std::size_t>(toWidth) * toHeight * 3);
    // The Mats wrap the caller's pixels and out's buffer; since to already has the size and type
    // asked, resize writes straight into out.
    const cv::Mat from(height, width, CV_8UC3, const_cast<std::uint8_t*>(rgb));
    cv::Mat to(toHeight, toWidth, CV_8UC3, out.data());
    // Box averaging is used only when both sides shrink: 1920x1080 to 960x1200 uses bicubic.
    const bool shrink = toWidth < width && toHeight < height;
    cv::resize(from, to, to.size(), 0, 0, shrink ? cv::INTER_AREA : cv::INTER_CUBIC);
    return out;
}

bool ImageExporter::Encode(ImageType type, const std::uint8_t* rgb, int width, int height,
                           std::vector<std::uint8_t>& out)
{
    const char* extension = type == ImageType::Bmp    ? ".bmp"
                            : type == ImageType::Jpeg ? ".jpg"
                            : type == ImageType::Png  ? ".png"
                            : type == ImageType::Tiff ? ".tif"
                                                      : nullptr;
    if (!extension || width <= 0 || height <= 0)
        return false;
    cv::Mat bgr;
    // OpenCV's encoders take pixels in blue, green, red order.
    cv::cvtColor(cv::Mat(height, width, CV_8UC3, const_cast<std::uint8_t*>(rgb)), bgr, cv::COLOR_RGB2BGR);
    std::vector<int> params;
    if (type == ImageType::Png)
        params = {cv::IMWRITE_PNG_COMPRESSION, 1};
    try {
        return cv::imencode(extension, bgr, out, params);
    } catch (const cv::Exception&) {
        return false;
    }
}

bool ImageExporter::Begin()
{
    RemoveStalePartials(options_);
    // Every file of a sequence shares the chosen extension, so the first one decides the type.
    const std::string first = options_.sequence ? SequenceFileName(options_.path, 0) : options_.path;
    type_ = ImageTypeOf(first);
    builtIn_ = BuiltIn(type_);
    if (!builtIn_)
        return true;
    int threads = options_.threads;
    // hardware_concurrency may report 0, hence the floor of 1.
    if (threads <= 0)
        threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    try {
        for (int i = 0; i < threads; ++i)
            workers_.emplace_back(&ImageExporter::Work, this);
    } catch (const std::system_error& e) {
        // Threads already started are stopped and joined before the failure is reported.
        StopWorkers(true);
        return Fail(ExportError::CannotWrite, options_.path, e.what());
    }
    return true;
}

void ImageExporter::RecordFailure(int frame, ExportError::Kind kind, const std::string& file,
                                  const std::string& detail)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Workers finish out of order, and the failure of the lowest frame wins: if frame 7 fails and
    // then frame 5, frame 5 is kept.
    if (failedFrame_ < 0 || frame < failedFrame_) {
        failedFrame_ = frame;
        failure_ = ExportError();
        failure_.kind = kind;
        failure_.file = file;
        failure_.detail = detail;
    }
    // Wakes a WriteFrame waiting for room so that it returns the failure.
    changed_.notify_all();
}

bool ImageExporter::Save(Job& job, std::vector<std::uint8_t>& bytes)
{
    // A zero option size keeps the frame's size; a scaled picture replaces the job's pixels.
    const int w = options_.width > 0 ? options_.width : job.width;
    const int h = options_.height > 0 ? options_.height : job.height;
    if (w != job.width || h != job.height) {
        job.rgb = Scale(job.rgb.data(), job.width, job.height, w, h);
        job.width = w;
        job.height = h;
    }
    if (!Encode(type_, job.rgb.data(), w, h, bytes)) {
        RecordFailure(job.frame, ExportError::CannotWrite, job.file);
        return false;
    }
    OutputFile file;
    if (!file.Open(job.file)) {
        RecordFailure(job.frame, ExportError::CannotCreate, job.file, file.FailureReason());
        return false;
    }
    file.Put(bytes.data(), bytes.size());
    // Only Close's result is checked here; its failure kind tells a failed close from an earlier
    // failed write.
    if (!file.Close()) {
        RecordFailure(job.frame,
                      file.Failure() == FileFailure::Close ? ExportError::CannotClose : ExportError::CannotWrite,
                      job.file, file.FailureReason());
        return false;
    }
    return true;
}

void ImageExporter::Work()
{
    // One encode buffer per worker, reused for every job.
    std::vector<std::uint8_t> bytes;
    for (;;) {
        std::unique_ptr<Job> job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // Once stopping, a worker still empties the queue unless StopWorkers cleared it, and
            // returns when nothing is left.
            changed_.wait(lock, [this] { return !queue_.empty() || stopping_; });
            if (queue_.empty())
                return;
            job = std::move(queue_.front());
            queue_.pop_front();
            if (failedFrame_ >= 0) {  // nothing after a failure is written
                spare_.push_back(std::move(job));
                changed_.notify_all();
                continue;
            }
            ++busy_;
        }
        const bool ok = Save(*job, bytes);
        std::lock_guard<std::mutex> lock(mutex_);
        --busy_;
        if (ok)
            done_.emplace_back(job->frame, job->file);
        // The job goes to spare_ so WriteFrame can reuse its pixel buffer.
        spare_.push_back(std::move(job));
        changed_.notify_all();
    }
}

bool ImageExporter::WriteFrame(const ExportFrame& frame)
{
    // The name is worked out first so every failure below names its file.
    const std::string file = options_.sequence ? SequenceFileName(options_.path, frame.frame) : options_.path;
    if (!frame.rgb || frame.width <= 0 || frame.height <= 0)
        return Fail(ExportError::CannotWrite, file, "no picture");
    // Counted in size_t so large frames do not overflow int.
    const std::size_t bytes = static_cast<std::size_t>(frame.width) * frame.height * 3;
    if (!builtIn_) {
        if (type_ == ImageType::Unknown || !options_.otherTypes)
            return Fail(ExportError::CannotWrite, file);
        const int w = options_.width > 0 ? options_.width : frame.width;
        const int h = options_.height > 0 ? options_.height : frame.height;
        std::vector<std::uint8_t> scaled;
        const std::uint8_t* rgb = frame.rgb;
        if (w != frame.width || h != frame.height) {
            scaled = Scale(frame.rgb, frame.width, frame.height, w, h);
            rgb = scaled.data();
        }
        // Written under a partial name first, so a failed save leaves nothing behind and
        // never touches a file of that name it could not replace.
        const std::string partial = file + ".partial";
        if (!options_.otherTypes(partial, type_, rgb, w, h)) {
            std::remove(partial.c_str());
            return Fail(ExportError::CannotWrite, file);
        }
        // The reason is read before remove can change errno.
        if (std::rename(partial.c_str(), file.c_str()) != 0) {
            const std::string why = SystemReason();
            std::remove(partial.c_str());
            return Fail(ExportError::CannotCreate, file, why);
        }
        done_.emplace_back(frame.frame, file);
        return true;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    // Back-pressure: with 4 workers, WriteFrame blocks while 8 jobs wait, which bounds the copies
    // held in memory; a failure also wakes it.
    const std::size_t limit = 2 * workers_.size();
    changed_.wait(lock, [&] { return queue_.size() < limit || failedFrame_ >= 0; });
    if (failedFrame_ >= 0) {
        // A worker's failure surfaces at the next WriteFrame.
        error_ = failure_;
        return false;
    }
    std::unique_ptr<Job> job;
    if (!spare_.empty()) {
        job = std::move(spare_.back());
        spare_.pop_back();
    } else {
        job = std::make_unique<Job>();
    }
    job->frame = frame.frame;
    job->file = file;
    // The job owns a copy of the pixels, so frame.rgb is not read after this call returns.
    job->rgb.assign(frame.rgb, frame.rgb + bytes);
    job->width = frame.width;
    job->height = frame.height;
    queue_.push_back(std::move(job));
    changed_.notify_all();
    return true;
}

void ImageExporter::StopWorkers(bool dropQueued)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Clearing the queue skips frames not yet started; jobs already in Save still complete.
        if (dropQueued)
            queue_.clear();
        stopping_ = true;
        changed_.notify_all();
    }
    // Joined outside the lock, which the workers need in order to finish.
    for (std::thread& t : workers_)
        if (t.joinable())
            t.join();
    workers_.clear();
}

void ImageExporter::RemoveAfterFailure()
{
    // Files of frames after the earliest failure are deleted from disk and from done_; earlier
    // frames stay.
    auto later = [this](const std::pair<int, std::string>& d) { return d.first > failedFrame_; };
    for (const auto& d : done_)
        if (later(d))
            std::remove(d.second.c_str());
    done_.erase(std::remove_if(done_.begin(), done_.end(), later), done_.end());
}

bool ImageExporter::Finish()
{
    // Lets queued jobs complete, then orders done_ by frame number.
    StopWorkers(false);
    std::sort(done_.begin(), done_.end());
    if (failedFrame_ >= 0) {
        error_ = failure_;
        return false;
    }
    // error_ can already be set by the caller's-thread path in WriteFrame.
    if (error_)
        return false;
    written_.clear();
    for (const auto& d : done_)
        written_.push_back(d.second);
    return true;
}

void ImageExporter::Abort()
{
    // After a failure nothing more is written; after a stop the frames already handed
    // over are written whole.
    StopWorkers(failedFrame_ >= 0);
    if (failedFrame_ >= 0) {
        error_ = failure_;  // the earliest frame that failed, now that every worker is done
        RemoveAfterFailure();
    }
    std::sort(done_.begin(), done_.end());
    // written_ lists the kept files in frame order.
    written_.clear();
    for (const auto& d : done_)
        written_.push_back(d.second);
}

}
