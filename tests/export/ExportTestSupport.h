#pragma once
// What the export tests share: the independent readers of the outputs (yaswfp for SWF,
// xmllint for XML, ffprobe for videos), run as commands.
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <filesystem>

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/fixtures/MediaFixtures.h"

namespace ombrelix::test {

// A folder in which no file can be created: a folder without write permission inside
// parent, or, for root (whom permissions do not stop), the process file system.
class UnwritableFolder {
public:
    explicit UnwritableFolder(const std::string& parent)
    {
        if (geteuid() == 0) {
            path_ = "/proc";
            return;
        }
        path_ = parent + "/locked";
        std::filesystem::create_directory(path_);
        chmod(path_.c_str(), 0555);
    }
    ~UnwritableFolder()
    {
        if (path_ != "/proc") {
            chmod(path_.c_str(), 0755);
            std::filesystem::remove_all(path_);
        }
    }
    UnwritableFolder(const UnwritableFolder&) = delete;
    UnwritableFolder& operator=(const UnwritableFolder&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// What the system answers when a file is created at path, in its own words; empty when
// the file can be created (it is then removed again).
inline std::string CreationRefusal(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0)
        return std::generic_category().message(errno);
    ::close(fd);
    ::unlink(path.c_str());
    return std::string();
}

// Output and exit status of a shell command.
struct CommandResult {
    std::string output;
    int status = -1;
};

inline CommandResult RunCommand(const std::string& command)
{
    CommandResult r;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return r;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        r.output.append(buffer, n);
    r.status = pclose(pipe);
    return r;
}

// What check_swf.py (yaswfp) found in an SWF file.
struct ParsedSwf {
    bool ran = false;
    int width = 0, height = 0, rate = 0;
    std::vector<std::string> problems;
    std::vector<std::vector<std::vector<int>>> frames;  // polygons per shown frame
};

inline ParsedSwf ParseSwf(const std::string& path)
{
    ParsedSwf parsed;
    // Debian's own interpreter, where the parser is installed.
    const CommandResult r = RunCommand("/usr/bin/python3 " + ShellQuote(OMBRELIX_CHECK_SWF) + " " + ShellQuote(path));
    parsed.ran = r.status == 0;
    if (!parsed.ran)
        parsed.problems.push_back(r.output);
    std::istringstream lines(r.output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "size") {
            words >> parsed.width >> parsed.height;
        } else if (key == "rate") {
            words >> parsed.rate;
        } else if (key == "problem") {
            parsed.problems.push_back(line.substr(8));
        } else if (key == "frame") {
            std::vector<std::vector<int>> polygons;
            std::string rest;
            std::getline(words >> std::ws, rest);
            std::istringstream list(rest);
            std::string polygon;
            while (!rest.empty() && std::getline(list, polygon, '|')) {
                std::vector<int> xy;
                std::istringstream numbers(polygon);
                std::string v;
                while (std::getline(numbers, v, ','))
                    xy.push_back(std::stoi(v));
                polygons.push_back(xy);
            }
            parsed.frames.push_back(polygons);
        }
    }
    return parsed;
}

// xmllint's verdict: empty when the file is well-formed, else its complaint.
inline std::string XmlLintProblems(const std::string& path)
{
    const CommandResult r = RunCommand("xmllint --noout " + ShellQuote(path));
    if (r.status == 0)
        return std::string();
    return r.output.empty() ? "xmllint failed" : r.output;
}

// One stream of a media file as ffprobe describes it.
using ProbeFields = std::map<std::string, std::string>;

inline std::vector<ProbeFields> ProbeStreams(const std::string& path)
{
    std::vector<ProbeFields> streams;
    const CommandResult r = RunCommand(
        "ffprobe -v error -count_frames -show_entries "
        "stream=codec_type,codec_name,nb_read_frames,width,height -of compact=p=0 " + ShellQuote(path));
    std::istringstream lines(r.output);
    std::string line;
    while (std::getline(lines, line)) {
        ProbeFields fields;
        std::istringstream items(line);
        std::string item;
        while (std::getline(items, item, '|')) {
            const std::size_t eq = item.find('=');
            if (eq != std::string::npos)
                fields[item.substr(0, eq)] = item.substr(eq + 1);
        }
        if (fields.count("codec_type"))
            streams.push_back(fields);
    }
    return streams;
}

inline const ProbeFields* FindStream(const std::vector<ProbeFields>& streams, const std::string& type)
{
    for (const ProbeFields& s : streams)
        if (s.at("codec_type") == type)
            return &s;
    return nullptr;
}

}

#include <set>

#include <opencv2/core.hpp>

#include "export/ExportJob.h"

namespace ombrelix::test {

// Frames that show their own index (plus an offset, so a picture the export took from
// the source instead of the renderer is caught), with masks on the frames given.
class IndexFrameSource : public FrameSource {
public:
    IndexFrameSource(int width, int height, int offset = 0) : width_(width), height_(height), offset_(offset) {}

    std::set<int> framesWithMasks;
    std::vector<int> loaded;  // every Load, in order

    int Load(int frame) override
    {
        loaded.push_back(frame);
        frame_ = frame;
        return framesWithMasks.count(frame) ? 1 : 0;
    }
    const std::uint8_t* Render() override
    {
        picture_ = MakeIndexFrame(frame_ + offset_, width_, height_);
        return picture_.data;
    }
    int Width() const override { return width_; }
    int Height() const override { return height_; }

private:
    int width_, height_, offset_;
    int frame_ = 0;
    cv::Mat picture_;
};

// Progress that asks to stop once `stopAt` frames are done (never when negative).
class StoppingProgress : public ExportProgress {
public:
    explicit StoppingProgress(int stopAt = -1) : stopAt_(stopAt) {}
    bool Update(int done, int total) override
    {
        updates.push_back(done);
        this->total = total;
        return stopAt_ < 0 || done < stopAt_;
    }
    std::vector<int> updates;
    int total = 0;

private:
    int stopAt_;
};

}
