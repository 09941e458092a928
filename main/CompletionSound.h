#pragma once
// The sound played when tracking ends, through the desktop's event-sound service
// (libcanberra). The embedded sound is written once to a private file on the first play;
// on a machine without a sound device nothing is heard and nothing fails.

#include <functional>
#include <memory>
#include <string>

struct ca_context;

namespace ombrelix {

class PrivateTempFile;

class CompletionSound {
public:
    // What plays a sound file and returns at once (0 when it started). Empty: the
    // event-sound service.
    using FilePlayer = std::function<int(const std::string& file)>;

    explicit CompletionSound(FilePlayer player = {});
    ~CompletionSound();
    CompletionSound(const CompletionSound&) = delete;
    CompletionSound& operator=(const CompletionSound&) = delete;

    // Starts the sound and returns at once (GUI thread). False when it cannot be played;
    // nothing else happens then.
    bool Play();
    // The private copy of the sound; empty until the first play, or when it could not be
    // written.
    std::string File() const;

private:
    bool WriteFile();
    int PlayWithService(const std::string& file);

    FilePlayer player;
    std::unique_ptr<PrivateTempFile> file;
    bool fileFailed = false;
    ca_context* context = nullptr;
    bool contextFailed = false;
};

}
