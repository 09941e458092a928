#pragma once
// What every export writer offers its driver: begin, take the frames one by one in
// increasing order, finish, or abort. A writer that fails or is aborted leaves no file
// behind that looks whole; its error says which file and why.

#include <cerrno>
#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

namespace ombrelix {

struct ExportError {
    enum Kind {
        None,
        CannotCreate,   // the file could not be created (missing folder, no permission)
        CannotWrite,    // writing failed (full disk, a picture the format refuses)
        CannotClose,
        TooManyFrames,  // more frames than the format can hold
        EncoderFailed,  // the video library gave up; detail says why
        RenderFailed,   // the frame could not be rendered; detail says why
        CannotRead,     // a picture of the media could not be read; file names it
    };
    Kind kind = None;
    std::string file;    // the file concerned
    std::string detail;  // the library's own words, when it gave some

    explicit operator bool() const { return kind != None; }
};

// One frame handed to a writer. rgb is null for writers that need no pictures.
struct ExportFrame {
    int frame = 0;                     // counted from 0
    const std::uint8_t* rgb = nullptr; // packed R, G, B, width * 3 bytes per row
    int width = 0;
    int height = 0;
};

class Exporter {
public:
    virtual ~Exporter() = default;

    // Whether WriteFrame needs the rendered picture (the video and the images do; the
    // SWF and XML writers read the masks themselves).
    virtual bool NeedsPictures() const { return true; }
    // Each returns false after a failure, described by Error(); the driver then calls
    // Abort.
    virtual bool Begin() = 0;
    virtual bool WriteFrame(const ExportFrame& frame) = 0;
    virtual bool Finish() = 0;
    // Stops at once and removes what is not whole. Harmless after Finish.
    virtual void Abort() = 0;

    const ExportError& Error() const { return error_; }
    // The files this export wrote and left whole (after Finish, or what stays after an
    // abort).
    const std::vector<std::string>& WrittenFiles() const { return written_; }

protected:
    // The system's words for the error number of the moment (after a failed call).
    static std::string SystemReason() { return std::generic_category().message(errno); }

    bool Fail(ExportError::Kind kind, const std::string& file, const std::string& detail = std::string())
    {
        if (!error_) {
            error_.kind = kind;
            error_.file = file;
            error_.detail = detail;
        }
        return false;
    }

    ExportError error_;
    std::vector<std::string> written_;
};

}
