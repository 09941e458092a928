#pragma once
#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

// The update check without any window: where the version file lives, fetching it over
// HTTP or HTTPS with a time-out and a size cap, and deciding what to offer the user.
namespace ombrelix::update {

// Environment variable naming the version file's address; when it is set (even to the
// empty text) it wins over the configured address.
inline constexpr const char* kAddressVariable = "OMBRELIX_UPDATE_URL";

// Page opened in the user's browser when the user accepts a newer version.
inline constexpr const char* kDownloadPage = "https://ombrelix.org/download";

// Outcome of one check, as the main window reports it.
enum Result : int {
    kAccepted = 0,   // a newer version was offered and accepted; the download page is open
    kNotNewer = 1,   // not newer than ours, or the number offered before
    kNoAnswer = 2,   // no address, unusable address, no connection, refused request
    kBadVersion = 3, // our version or the fetched text is not a version number
    kDeclined = 4,   // a newer version was offered and declined
    kNoAddress = 5,  // no address is configured: nothing was asked
};

// The address to ask: the environment variable when set, else the configured one.
std::string ResolveAddress(const std::string& configured);

struct FetchOptions {
    long timeoutMs = 5000;       // whole transfer, connection included
    std::size_t maxBody = 64;    // a longer body is cut off and not a version
};

// What the server gave.
struct FetchOutcome {
    bool answered = false;  // a body was received with a success status
    bool tooLong = false;   // the body went past the cap (transfer stopped there)
    std::string body;       // the bytes received, at most maxBody
    long status = 0;        // HTTP status, 0 when there was none
    std::string error;      // why there was no answer, for the log
};

// Fetches the version file with a GET. Only http and https addresses (and redirects to
// them) are followed. `cancel`, when given, stops the transfer early once set.
FetchOutcome FetchVersionText(const std::string& address, const FetchOptions& options = {},
                              const std::atomic<bool>* cancel = nullptr);

// Steps after the fetch: validity, comparison, the once-only offer, the question and the
// download page. `lastVersionProposed` is updated before the question. `askDownload`
// receives the fetched version and returns true for yes.
int Conclude(const FetchOutcome& fetched, const std::string& running,
             std::string& lastVersionProposed,
             const std::function<bool(const std::string& version)>& askDownload,
             const std::function<void()>& openDownloadPage);

// English text reported by the menu command for a result; empty for 0 and 4, whose
// question was the answer.
const char* ResultMessage(int result);

// Runs one fetch on a thread of its own and hands the outcome to `post`, which must
// bring it to the GUI thread (wx's CallAfter there). Destroying the object cancels a
// fetch under way and waits for its thread.
class AsyncFetch {
public:
    using Poster = std::function<void(std::function<void()>)>;
    using Done = std::function<void(const FetchOutcome&)>;

    explicit AsyncFetch(Poster post);
    ~AsyncFetch();
    AsyncFetch(const AsyncFetch&) = delete;
    AsyncFetch& operator=(const AsyncFetch&) = delete;

    // Starts a fetch; false (and nothing started) while another one is under way.
    bool Start(const std::string& address, const FetchOptions& options, Done done);
    bool Busy() const { return busy_.load(); }
    // Stops a fetch under way and waits for its thread; its outcome is not posted.
    void Cancel();

private:
    Poster post_;
    std::thread thread_;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> busy_{false};
    std::mutex mutex_;
};

}
