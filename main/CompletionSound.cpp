/*
 * Plays the embedded completion sound. On the first Play the sound resource is written into a
 * private temporary file, and each play passes that file's path either to the injected player or
 * to a libcanberra context created on first use. A failure to write the file or to make the
 * context is remembered in a flag, so later calls return at once without trying again. The context
 * lives as long as the object and is destroyed with it.
 */
#include "main/CompletionSound.h"

#include <canberra.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "main/PrivateTempFile.h"
#include "resources/ResourceCatalog.h"

namespace ombrelix {

namespace {

// Whether the machine has anything to play on: sound devices, or a sound server the
// service can reach. Without either the service would only print the sound system's
// complaints.
bool SoundOutputPresent()
{
    std::error_code ec;
    // The error_code overloads keep exists from throwing on unreadable paths; an error simply
    // counts as absent.
    if (std::filesystem::exists("/dev/snd", ec))
        return true;
    // A non-empty PULSE_SERVER names a PulseAudio server to reach.
    if (const char* server = std::getenv("PULSE_SERVER"); server && *server)
        return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // The PulseAudio socket in the user's runtime directory.
    return runtime && *runtime && std::filesystem::exists(std::filesystem::path(runtime) / "pulse" / "native", ec);
}

}  // namespace

CompletionSound::CompletionSound(FilePlayer p) : player(std::move(p)) {}

CompletionSound::~CompletionSound()
{
    if (context)
        ca_context_destroy(context);
}

std::string CompletionSound::File() const
{
    return file ? file->Path() : std::string();
}

bool CompletionSound::WriteFile()
{
    if (file)
        return true;
    if (fileFailed)
        return false;
    const ResourceView wav = resources::CompletionSound();
    auto made = std::make_unique<PrivateTempFile>("completion.wav");
    // A resource view that tests false, or a temporary file that could not be made, fails without
    // writing anything.
    bool ok = wav && made->IsOk();
    if (ok) {
        std::FILE* out = std::fopen(made->Path().c_str(), "wb");
        ok = out && std::fwrite(wav.data, 1, wav.size, out) == wav.size;
        // A failing fclose can mean buffered bytes never reached the file, so it also counts as a
        // failure.
        if (out && std::fclose(out) != 0)
            ok = false;
    }
    if (!ok) {
        fileFailed = true;
        return false;
    }
    file = std::move(made);
    return true;
}

int CompletionSound::PlayWithService(const std::string& path)
{
    // The device check runs only before a context exists; without output the context is marked
    // failed for good and never created.
    if (!context && !contextFailed && !SoundOutputPresent())
        contextFailed = true;
    if (!context && !contextFailed) {
        if (ca_context_create(&context) != CA_SUCCESS) {
            context = nullptr;
            contextFailed = true;
        } else {
            ca_context_change_props(context, CA_PROP_APPLICATION_NAME, "Ombrelix", nullptr);
        }
    }
    if (!context)
        return CA_ERROR_NOTAVAILABLE;
    return ca_context_play(context, 0, CA_PROP_MEDIA_FILENAME, path.c_str(), CA_PROP_EVENT_DESCRIPTION,
                           "Tracking finished", nullptr);
}

bool CompletionSound::Play()
{
    if (!WriteFile())
        return false;
    // Both paths report a start as 0: the injected player by its contract, the service through
    // CA_SUCCESS.
    const int result = player ? player(file->Path()) : PlayWithService(file->Path());
    return result == 0;
}

}
