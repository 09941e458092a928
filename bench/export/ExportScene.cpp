/*
 * Holds the pieces the export benchmarks share: it makes the test clip with ffmpeg, feeds an
 * exporter rendered frames through ClipFrames, builds the ffmpeg options that match our encoder,
 * and checks output files by decoding them again. ClipFrames keeps one decoder, one layer and one
 * mask bitmap per object, all made in its constructor and reused for every frame. Load must run
 * before Render for a frame, since Render reads the decoded frame and the input_ that Load leaves.
 * The matching options come from the source's bit rates read with ffprobe, and X264Settings pulls
 * x264's option text out of a file's raw bytes so that both sides' settings can be compared.
 */
#include "bench/export/ExportScene.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <opencv2/imgproc.hpp>

#include "model/EffectCatalogue.h"
#include "export/VideoExporter.h"
#include "model/VO.h"
#include "tests/fixtures/MediaFixtures.h"
#include "videoio/Decode.h"

namespace ombrelix::bench {

using test::ShellQuote;

bool RunQuiet(const std::string& cmd)
{
    // Both output streams go to /dev/null, and any nonzero status from std::system counts as
    // failure.
    return std::system((cmd + " >/dev/null 2>&1").c_str()) == 0;
}

bool MakeClip(const std::string& path)
{
    // The sine source never ends, so -shortest cuts the sound where the 300 video frames stop; -g
    // 50 puts a key frame every 2 seconds at 25 frames/s.
    return RunQuiet("ffmpeg -nostdin -y -f lavfi -i testsrc2=size=1920x1080:rate=25 -f lavfi -i "
                    "sine=frequency=440:sample_rate=44100 -frames:v " + std::to_string(kFrames) +
                    " -map 0:v -map 1:a -shortest -c:v libx264 -preset veryfast -pix_fmt yuv420p -g 50 -c:a aac " +
                    ShellQuote(path));
}

void Ring(int n, float cx, float cy, float r, int frame, std::vector<float>& xy)
{
    // The caller's buffer is reused and holds x then y for each vertex, 2n floats in all.
    xy.resize(static_cast<std::size_t>(2 * n));
    for (int i = 0; i < n; ++i) {
        const float a = 6.2831853f * i / n;
        // The radius swings up to 10% around r in five lobes, and the lobes turn by 0.05 rad per
        // frame; r = 200 gives 180 to 220.
        const float rr = r * (1.0f + 0.1f * std::sin(5.0f * a + 0.05f * frame));
        xy[2 * i] = cx + rr * std::cos(a);
        xy[2 * i + 1] = cy + rr * std::sin(a);
    }
}

// out_ holds one RGB frame, 1920 * 1080 * 3 = 6,220,800 bytes.
ClipFrames::ClipFrames(const std::string& source, std::vector<MovingObject> objects, Rendering render, bool keepNeon)
    : objects_(std::move(objects)), render_(render), out_(static_cast<std::size_t>(kW) * kH * 3)
{
    decoderOpen(&decoder_, source.c_str(), 0);
    for (std::size_t l = 0; l < objects_.size(); ++l) {
        const MovingObject& o = objects_[l];
        // Ids run from 1, and Render's lookup subtracts 1 to index layers_ again.
        layers_.push_back(std::make_unique<VO>(kFrames));
        VO& layer = *layers_.back();
        layer.id = static_cast<int>(l) + 1;
        layer.red = o.red;
        layer.green = o.green;
        layer.blue = o.blue;
        // Neon is written both ways, so it is on only when keepNeon asks for it.
        layer.slots[EFFECT_NEON].enabled = keepNeon ? 1 : 0;
        // An effect of -1 gives the layer no effect of its own.
        if (o.effect >= 0)
            layer.slots[static_cast<std::size_t>(o.effect)].enabled = 1;
        // One full-frame single-channel bitmap per object, kH rows by kW columns, refilled every
        // frame.
        bitmaps_.emplace_back(kH, kW, CV_8UC1);
    }
    // Only Effects mode uses a renderer; the other modes leave renderer_ null.
    if (render_ == Rendering::Effects)
        renderer_ = std::make_unique<FrameRenderer>();
}

ClipFrames::~ClipFrames()
{
    decoderClose(&decoder_);
}

int ClipFrames::Load(int frame)
{
    decoderGetFrame(decoder_, frame);
    // input_ is reset here so the masks of the last frame do not pile up.
    input_ = RenderInput();
    input_.frame = decoder_->props->rgbData;
    input_.width = kW;
    input_.height = kH;
    std::vector<cv::Point> points;
    for (std::size_t l = 0; l < objects_.size(); ++l) {
        const MovingObject& o = objects_[l];
        Ring(64, o.X(frame), o.y, o.radius, frame, xy_);
        points.clear();
        for (std::size_t i = 0; i < xy_.size(); i += 2)
            points.emplace_back(static_cast<int>(xy_[i]), static_cast<int>(xy_[i + 1]));
        // The whole bitmap is cleared because the last frame's polygon lay elsewhere.
        bitmaps_[l].setTo(0);
        cv::fillPoly(bitmaps_[l], std::vector<std::vector<cv::Point>>{points}, 255);
        const cv::Rect box = cv::boundingRect(points);
        RenderMask m;
        m.maskBytes = bitmaps_[l].data;
        // Built from x, y, the last row and the last column, in that order; a box at x 180, y 100,
        // 441 wide and high gives {180, 100, 540, 620}.
        m.box = BoundingBox{box.x, box.y, box.y + box.height - 1, box.x + box.width - 1};
        m.layerId = layers_[l]->id;
        m.red = layers_[l]->red;
        m.green = layers_[l]->green;
        m.blue = layers_[l]->blue;
        input_.masks.push_back(m);
    }
    return static_cast<int>(objects_.size());
}

const std::uint8_t* ClipFrames::Render()
{
    switch (render_) {
    // Without rendering, the decoder's own frame is handed back and out_ is left untouched.
    case Rendering::Nothing: return decoder_->props->rgbData;
    case Rendering::MasksOnly: RenderMasksOnly(input_, out_.data()); break;
    case Rendering::Effects:
        // The lambda turns a mask's layer id back into its layer, and the frame id comes from the
        // decoder's current frame.
        renderer_->RenderEffects(
            input_, [this](int id) { return layers_[static_cast<std::size_t>(id - 1)].get(); },
            static_cast<int>(decoder_->props->frameID), [](int, int) {}, out_.data());
        break;
    }
    return out_.data();
}

std::string ExportClip(const std::string& source, const std::string& output, ClipFrames& frames)
{
    if (!frames.Ok())
        return "cannot open the clip";
    VideoExportSettings s;
    s.source = source;
    s.output = output;
    s.first = 0;
    s.last = kFrames - 1;
    VideoExporter exporter(s);
    ExportJob job(exporter, &frames, nullptr);
    if (job.Run({0, kFrames - 1, false}) != ExportOutcome::Done)
        return "export failed: " + job.Error().detail;
    return std::string();
}

namespace {

// The first line of a command's output.
std::string FirstLine(const std::string& cmd)
{
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char line[256];
        if (std::fgets(line, sizeof line, p))
            out = line;
        pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

std::string StreamBitRate(const std::string& source, const char* stream)
{
    // With nw=1:nk=1 ffprobe prints only the value, without section wrappers or key.
    return FirstLine("ffprobe -v error -select_streams " + std::string(stream) +
                     " -show_entries stream=bit_rate -of default=nw=1:nk=1 " + ShellQuote(source));
}

}

std::string FfmpegEncoderOptions(const std::string& source)
{
    // Our encoder takes the source's video bit rate as the rate, its ceiling, its floor and
    // its buffer, and the source's sound bit rate when it lies in (0, 320 kbit/s].
    const std::string video = StreamBitRate(source, "v:0");
    // atol gives 0 for empty or non-numeric text, which falls back to 192000.
    const long sound = std::atol(StreamBitRate(source, "a:0").c_str());
    const std::string audio = std::to_string(sound > 0 && sound <= 320000 ? sound : 192000);
    return "-c:v libx264 -pix_fmt yuv420p -b:v " + video + " -minrate " + video + " -maxrate " + video +
           " -bufsize " + video + " -g 12 -bf 0 -coder 1 -flags +loop -c:a libmp3lame -b:a " + audio + " -f avi";
}

std::string X264Settings(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Only the first "options: " in the file is used.
    const std::size_t at = bytes.find("options: ");
    if (at == std::string::npos)
        return std::string();
    // 9 is the length of "options: ".
    const std::size_t start = at + 9;
    std::size_t end = start;
    // The settings end at the first byte outside printable ASCII, such as a NUL.
    while (end < bytes.size() && bytes[end] >= ' ' && bytes[end] < 127)
        ++end;
    return bytes.substr(start, end - start);
}

std::string CompareX264Settings(const std::string& ours, const std::string& peerPath)
{
    const std::string peer = X264Settings(peerPath);
    // Empty ours means our settings are unknown, which passes.
    if (ours.empty() || peer == ours)
        return std::string();
    return "x264 ran with other settings: ours \"" + ours + "\", the peer's \"" + peer + "\"";
}

int FrameCount(const std::string& path)
{
    DecodeContext* dc = nullptr;
    if (decoderOpen(&dc, path.c_str(), 0) < 0)
        return -1;
    const int n = static_cast<int>(dc->props->nbFrames);
    decoderClose(&dc);
    return n;
}

namespace {

// Frame `frame` of a file as an RGB image (empty when it cannot be read).
cv::Mat ReadFrame(const std::string& path, int frame)
{
    DecodeContext* dc = nullptr;
    cv::Mat out;
    // The frame is kept only when the decoder lands on the frame asked for; clone copies it out of
    // the decoder's buffer before the decoder is closed.
    if (decoderOpen(&dc, path.c_str(), 0) >= 0 && decoderGetFrame(dc, frame) == frame)
        out = cv::Mat(dc->props->height, dc->props->width, CV_8UC3, dc->props->rgbData).clone();
    decoderClose(&dc);
    return out;
}

}

double PatchDifference(const std::string& a, const std::string& b, int frame, const cv::Rect& rect)
{
    const cv::Mat fa = ReadFrame(a, frame), fb = ReadFrame(b, frame);
    if (fa.empty() || fb.empty() || fa.size() != fb.size())
        return -1;
    cv::Mat diff;
    // rect must lie inside both frames.
    cv::absdiff(fa(rect), fb(rect), diff);
    const cv::Scalar m = cv::mean(diff);
    // The three channel means are averaged; means of 6, 9 and 12 give 9.
    return (m[0] + m[1] + m[2]) / 3;
}

cv::Scalar PatchMean(const std::string& path, int frame, const cv::Rect& rect)
{
    const cv::Mat f = ReadFrame(path, frame);
    return f.empty() ? cv::Scalar::all(-1) : cv::mean(f(rect));
}

}
