/*
 * Fetches a short version text over HTTP or HTTPS with libcurl and turns it into one of the update
 * results. FetchVersionText runs one blocking transfer whose write and progress callbacks share a
 * Transfer record: the body is capped at maxBody, and the transfer aborts once the cancel flag is
 * set. Conclude checks the fetched text against the running version and the last version offered,
 * asks at most once per version and opens the download page on yes. AsyncFetch runs
 * FetchVersionText on a thread of its own and hands the outcome to a poster; Start and Cancel are
 * serialized by one mutex and share the busy and cancel flags with that thread.
 */
#include "main/UpdateCheck.h"

#include "model/Version.h"

#include <curl/curl.h>

#include <cstdlib>
#include <memory>
#include <mutex>

namespace ombrelix::update {

// A variable that is set wins even when empty; an empty result makes UpdateRunner report
// kNoAddress instead of making a request.
std::string ResolveAddress(const std::string& configured)
{
    if (const char* env = std::getenv(kAddressVariable))
        return env;
    return configured;
}

namespace {

// The global libcurl setup runs a single time, before the first easy handle, even when fetches
// start from several threads.
void GlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// State shared by the write and progress callbacks of one transfer, given to both as their user
// pointer; it lives on FetchVersionText's stack for the whole of curl_easy_perform.
struct Transfer {
    std::string body;
    std::size_t maxBody = 0;
    bool tooLong = false;
    const std::atomic<bool>* cancel = nullptr;
};

// body.size() never passes maxBody, so room cannot wrap. With maxBody 64, 60 bytes held and a
// 10-byte chunk, room is 4: those 4 are kept, tooLong is set, and returning fewer bytes than
// offered makes libcurl end the transfer with a write error.
std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    const std::size_t room = t->maxBody - t->body.size();
    if (n > room) {
        t->body.append(data, room);
        t->tooLong = true;
        return 0;  // stops the transfer
    }
    t->body.append(data, n);
    return n;
}

// A nonzero return aborts the transfer, so a set cancel flag stops the fetch at the next progress
// call rather than at the time-out; the byte counts are ignored.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto* t = static_cast<Transfer*>(user);
    return t->cancel && t->cancel->load() ? 1 : 0;
}

// Lets unique_ptr release the easy handle on every return path of FetchVersionText.
struct EasyDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

}

FetchOutcome FetchVersionText(const std::string& address, const FetchOptions& options,
                              const std::atomic<bool>* cancel)
{
    FetchOutcome out;
    // An empty address makes no transfer at all; answered stays false.
    if (address.empty()) {
        out.error = "no address";
        return out;
    }
    GlobalInit();
    std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
    if (!curl) {
        out.error = "cannot start a transfer";
        return out;
    }
    Transfer t;
    t.maxBody = options.maxBody;
    t.cancel = cancel;
    CURL* c = curl.get();
    // The buffer is given to libcurl before the transfer and must outlive curl_easy_perform; it
    // stays empty when libcurl writes no detail, hence the fallback to curl_easy_strerror.
    char errorText[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(c, CURLOPT_URL, address.c_str());
    // Only web addresses: a configured "file://" or other scheme is never read.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 3L);
    // Keeps libcurl from using signals for its time-outs, which it needs since the transfer runs
    // on a worker thread.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, options.timeoutMs);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, options.timeoutMs);
    // Local addresses go straight to the server even when the environment names a proxy.
    curl_easy_setopt(c, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
    // libcurl copies string options, so the temporary text may end with this statement.
    curl_easy_setopt(c, CURLOPT_USERAGENT, (std::string("Ombrelix/") + kProgramVersion).c_str());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    // Without this the progress callback, and so cancellation, would never be called.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);

    const CURLcode rc = curl_easy_perform(c);
    // The status stays 0 when no response came, so statusOk is then false.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &out.status);
    out.body = std::move(t.body);
    out.tooLong = t.tooLong;
    const bool statusOk = out.status >= 200 && out.status < 300;
    // A success status with an oversized body: perform failed with a write error, yet the server
    // did answer, so answered with tooLong makes Conclude report kBadVersion rather than kNoAnswer
    // (a 200 page of 1000 bytes, say).
    if (t.tooLong && statusOk) {
        out.answered = true;  // an answer, but not a version number
        return out;
    }
    // Any other failure leaves answered false and clears the body, so partial bytes are never read
    // as a version.
    if (rc != CURLE_OK) {
        out.error = errorText[0] ? errorText : curl_easy_strerror(rc);
        out.body.clear();
        return out;
    }
    // A complete body with, for example, status 404 yields "server answered 404" and no answer.
    if (!statusOk) {
        out.error = "server answered " + std::to_string(out.status);
        out.body.clear();
        return out;
    }
    out.answered = true;
    return out;
}

// The checks run in a fixed order: no answer gives kNoAnswer, then a cut or invalid text (ours or
// theirs) gives kBadVersion, then a text not newer than ours, or equal to lastVersionProposed,
// gives kNotNewer, so each newer version is offered only once.
int Conclude(const FetchOutcome& fetched, const std::string& running,
             std::string& lastVersionProposed,
             const std::function<bool(const std::string&)>& askDownload,
             const std::function<void()>& openDownloadPage)
{
    if (!fetched.answered)
        return kNoAnswer;
    // The body is taken as it came, without trimming: a line end makes it invalid.
    const std::string& version = fetched.body;
    if (fetched.tooLong || !isValidVersion(running) || !isValidVersion(version))
        return kBadVersion;
    if (!isNewerVersion(version, running))
        return kNotNewer;
    if (version == lastVersionProposed)
        return kNotNewer;
    // Remembered before asking, so an offer counts as made whatever the answer.
    lastVersionProposed = version;
    // A null askDownload counts as a decline; a null openDownloadPage still yields kAccepted.
    if (askDownload && askDownload(version)) {
        if (openDownloadPage)
            openDownloadPage();
        return kAccepted;
    }
    return kDeclined;
}

// Untranslated English texts; kAccepted, kDeclined and any unknown value give the empty text.
const char* ResultMessage(int result)
{
    switch (result) {
    case kNotNewer: return "You are using the last version of Ombrelix";
    case kNoAnswer: return "Cannot connect to download server. Please check your internet connection";
    case kBadVersion: return "Problem with the version number";
    case kNoAddress:
        return "No update address is configured. Set it in the OMBRELIX_UPDATE_URL environment variable or on "
               "the updateAddress line of the configuration file (.ombrelix.cfg).";
    default: return "";
    }
}

AsyncFetch::AsyncFetch(Poster post) : post_(std::move(post)) {}

// Cancelling here joins the thread, which captures this, before post_, the flags and the mutex are
// destroyed.
AsyncFetch::~AsyncFetch() { Cancel(); }

bool AsyncFetch::Start(const std::string& address, const FetchOptions& options, Done done)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // A fetch under way leaves every member untouched.
    if (busy_.load())
        return false;
    // A finished thread must be joined before thread_ is assigned again; assigning to a joinable
    // std::thread ends the program.
    if (thread_.joinable())
        thread_.join();  // the previous fetch has already posted its outcome
    cancel_.store(false);
    // Set before the thread starts, so Busy() is true as soon as Start returns.
    busy_.store(true);
    // Address and options are captured by copy, so the caller's values may go once Start returns.
    thread_ = std::thread([this, address, options, done = std::move(done)] {
        FetchOutcome outcome = FetchVersionText(address, options, &cancel_);
        // Free before the outcome is handed over, so that its receiver may start again.
        busy_.store(false);
        // A cancelled fetch, or one without a poster, drops its outcome.
        if (!cancel_.load() && post_)
            post_([done, outcome] { done(outcome); });
    });
    return true;
}

// The join waits for curl_easy_perform to return, which the set cancel flag hastens through
// OnProgress.
void AsyncFetch::Cancel()
{
    std::lock_guard<std::mutex> lock(mutex_);
    cancel_.store(true);
    if (thread_.joinable())
        thread_.join();
    // Cleared here too, for the case where no thread was running or it ended before clearing the
    // flag itself.
    busy_.store(false);
}

}
