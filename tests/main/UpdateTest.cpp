#include "main/UpdateCheck.h"
#include "LoopbackServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>

using namespace ombrelix;
using namespace ombrelix::update;
using ombrelix::test::LoopbackServer;

namespace {

struct Asked {
    int count = 0;
    std::string version;
};

// Runs the whole check against an address with a user who declines (or accepts).
int Check(const std::string& address, std::string& last, Asked& asked, bool accept = false,
          bool* opened = nullptr, const FetchOptions& options = {})
{
    const FetchOutcome f = FetchVersionText(address, options);
    return Conclude(f, "1.12.1", last,
                    [&](const std::string& v) { ++asked.count; asked.version = v; return accept; },
                    [&] { if (opened) *opened = true; });
}

}

TEST(UpdateCheck, ResultsAgainstLoopbackServer)
{
    LoopbackServer server;
    LoopbackServer::Answer huge;
    huge.body = "1.13.0";
    huge.repeat = 1'000'000;  // 6 MB: must be cut at the cap, not downloaded
    LoopbackServer::Answer slow;
    slow.body = "1.13.0";
    slow.held = true;  // answered only once the test is done with it
    LoopbackServer::Answer moved;
    moved.status = 302;
    moved.location = "/newer";
    LoopbackServer::Answer toFile;
    toFile.status = 302;
    toFile.location = "file:///etc/hostname";
    LoopbackServer::Answer broken;
    broken.status = 500;
    broken.body = "1.13.0";
    server.Set("/newer", 200, "1.13.0");
    server.Set("/same", 200, "1.12.1");
    server.Set("/newline", 200, "1.13.0\n");
    server.Set("/two-parts-same", 200, "1.12");
    server.Set("/two-parts-newer", 200, "1.13");
    server.Set("/empty", 200, "");
    server.Set("/words", 200, "version 1.13.0");
    server.Set("/huge", huge);
    server.Set("/slow", slow);
    server.Set("/moved", moved);
    server.Set("/to-file", toFile);
    server.Set("/broken", broken);

    struct Case {
        const char* path;
        int result;
        bool asked;
    };
    const Case cases[] = {
        {"/newer", kDeclined, true},
        {"/same", kNotNewer, false},
        {"/newline", kBadVersion, false},
        {"/two-parts-same", kNotNewer, false},   // 1.12 reads as 1.12.0
        {"/two-parts-newer", kDeclined, true},
        {"/empty", kBadVersion, false},
        {"/words", kBadVersion, false},
        {"/huge", kBadVersion, false},
        {"/missing", kNoAnswer, false},           // 404
        {"/broken", kNoAnswer, false},            // 500 with a version body
        {"/moved", kDeclined, true},
        {"/to-file", kNoAnswer, false},           // redirects only to web addresses
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string last;
        Asked asked;
        EXPECT_EQ(Check(server.Url(c.path), last, asked), c.result);
        EXPECT_EQ(asked.count, c.asked ? 1 : 0);
    }

    // The huge answer stops at the cap.
    const FetchOutcome big = FetchVersionText(server.Url("/huge"));
    EXPECT_TRUE(big.tooLong);
    EXPECT_EQ(big.body.size(), 64u);

    // A server that does not answer runs into the time-out: the check gives up while the
    // server still holds the request.
    FetchOptions quick;
    quick.timeoutMs = 500;
    std::string last;
    Asked asked;
    const int before = server.Requests();
    const FetchOutcome timedOut = FetchVersionText(server.Url("/slow"), quick);
    EXPECT_FALSE(timedOut.answered);
    EXPECT_EQ(server.Requests(), before + 1);
    EXPECT_EQ(server.Holding(), 1);
    auto ask = [&](const std::string&) {
        ++asked.count;
        return false;
    };
    EXPECT_EQ(Conclude(timedOut, "1.12.1", last, ask, nullptr), kNoAnswer);
    EXPECT_EQ(asked.count, 0);
    server.Release();
}

TEST(UpdateCheck, UnusableAddressesMakeNoAnswer)
{
    LoopbackServer server;
    server.Set("/newer", 200, "1.13.0");
    // A port nobody listens on: take one from a server that is gone.
    int closedPort = 0;
    {
        LoopbackServer gone;
        closedPort = gone.Port();
    }
    const std::string addresses[] = {
        "",
        "not an address",
        "file:///etc/hostname",
        "ftp://127.0.0.1:" + std::to_string(server.Port()) + "/newer",
        "http://127.0.0.1:" + std::to_string(closedPort) + "/newer",
    };
    for (const std::string& a : addresses) {
        SCOPED_TRACE(a);
        std::string last;
        Asked asked;
        EXPECT_EQ(Check(a, last, asked), kNoAnswer);
        EXPECT_EQ(asked.count, 0);
        EXPECT_TRUE(last.empty());
    }
    EXPECT_EQ(server.Requests(), 0);  // the empty address asked nobody, nor did the others

    // Other schemes are refused before any connection; https is a web address like http.
    const FetchOutcome ftp = FetchVersionText("ftp://127.0.0.1:" + std::to_string(closedPort) + "/v");
    EXPECT_NE(ftp.error.find("not supported"), std::string::npos) << ftp.error;
    const FetchOutcome https = FetchVersionText("https://127.0.0.1:" + std::to_string(closedPort) + "/v");
    EXPECT_FALSE(https.answered);
    EXPECT_EQ(https.error.find("not supported"), std::string::npos) << https.error;
}

TEST(UpdateCheck, NewerVersionIsOfferedOnce)
{
    auto answer = [](const char* body) {
        FetchOutcome f;
        f.answered = true;
        f.status = 200;
        f.body = body;
        return f;
    };
    std::string last;
    int asks = 0;
    bool opened = false;
    auto run = [&](const char* body, bool yes) {
        return Conclude(answer(body), "1.12.1", last,
                        [&](const std::string&) { ++asks; return yes; },
                        [&] { opened = true; });
    };
    EXPECT_EQ(run("1.13.0", false), kDeclined);
    EXPECT_EQ(last, "1.13.0");  // remembered although declined
    EXPECT_EQ(run("1.13.0", true), kNotNewer);
    EXPECT_EQ(asks, 1);
    EXPECT_EQ(run("2.0.0", false), kDeclined);  // another number is offered again
    EXPECT_EQ(asks, 2);
    EXPECT_FALSE(opened);
    EXPECT_EQ(run("2.1.0", true), kAccepted);
    EXPECT_TRUE(opened);
    EXPECT_EQ(last, "2.1.0");

    // Our own version not valid: nothing offered.
    std::string untouched;
    EXPECT_EQ(Conclude(answer("1.13.0"), "1.x.1", untouched, nullptr, nullptr), kBadVersion);
    EXPECT_TRUE(untouched.empty());
}

TEST(UpdateCheck, MessagesOfTheMenuCommand)
{
    EXPECT_STREQ(ResultMessage(kNotNewer), "You are using the last version of Ombrelix");
    EXPECT_STREQ(ResultMessage(kNoAnswer),
                 "Cannot connect to download server. Please check your internet connection");
    EXPECT_STREQ(ResultMessage(kBadVersion), "Problem with the version number");
    EXPECT_NE(std::string(ResultMessage(kNoAddress)).find("OMBRELIX_UPDATE_URL"), std::string::npos);
    EXPECT_STREQ(ResultMessage(kAccepted), "");
    EXPECT_STREQ(ResultMessage(kDeclined), "");
}

TEST(UpdateCheck, EnvironmentAddressWinsEvenWhenEmpty)
{
    const char* saved = std::getenv(kAddressVariable);
    const std::string keep = saved ? saved : "";
    ::unsetenv(kAddressVariable);
    EXPECT_EQ(ResolveAddress("http://127.0.0.1/v"), "http://127.0.0.1/v");
    ::setenv(kAddressVariable, "", 1);
    EXPECT_EQ(ResolveAddress("http://127.0.0.1/v"), "");
    ::setenv(kAddressVariable, "https://127.0.0.1/x", 1);
    EXPECT_EQ(ResolveAddress(""), "https://127.0.0.1/x");
    if (saved)
        ::setenv(kAddressVariable, keep.c_str(), 1);
    else
        ::unsetenv(kAddressVariable);
}

namespace {

// Stands in for the GUI thread's queue.
struct Queue {
    std::mutex m;
    std::condition_variable cv;
    std::deque<std::function<void()>> jobs;

    void Post(std::function<void()> f)
    {
        std::lock_guard<std::mutex> lock(m);
        jobs.push_back(std::move(f));
        cv.notify_all();
    }
    bool RunOne(int timeoutMs)
    {
        std::function<void()> f;
        {
            std::unique_lock<std::mutex> lock(m);
            if (!cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return !jobs.empty(); }))
                return false;
            f = std::move(jobs.front());
            jobs.pop_front();
        }
        f();
        return true;
    }
};

}

TEST(UpdateCheck, FetchRunsOffTheCallingThreadAndPostsBack)
{
    LoopbackServer server;
    server.Set("/newer", 200, "1.13.0");
    LoopbackServer::Answer slow;
    slow.body = "1.13.0";
    slow.held = true;
    server.Set("/slow", slow);

    Queue queue;
    AsyncFetch fetch([&](std::function<void()> f) { queue.Post(std::move(f)); });
    const auto me = std::this_thread::get_id();
    FetchOutcome got;
    std::thread::id ranOn;
    bool restarted = false;
    ASSERT_TRUE(fetch.Start(server.Url("/newer"), {}, [&](const FetchOutcome& o) {
        got = o;
        ranOn = std::this_thread::get_id();
        // The receiver may start the next check at once (the menu command right after
        // the start-up check).
        restarted = fetch.Start(server.Url("/newer"), {}, [&](const FetchOutcome& o2) { got = o2; });
    }));
    ASSERT_TRUE(queue.RunOne(5000));
    EXPECT_EQ(ranOn, me);
    EXPECT_TRUE(got.answered);
    EXPECT_EQ(got.body, "1.13.0");
    EXPECT_TRUE(restarted);
    ASSERT_TRUE(queue.RunOne(5000));

    // A fetch whose answer is held does not hold Start's caller: Start has returned while
    // the server still holds the request; a second Start is refused meanwhile; cancelling
    // does not wait for the answer either, and nothing is posted.
    // No time-out of its own within the test's life: only the cancel can end it.
    FetchOptions patient;
    patient.timeoutMs = 30 * 60 * 1000;
    const int before = server.Requests();
    ASSERT_TRUE(fetch.Start(server.Url("/slow"), patient, [&](const FetchOutcome&) { ADD_FAILURE(); }));
    ASSERT_TRUE(server.WaitForRequests(before + 1));
    EXPECT_EQ(server.Holding(), 1);
    EXPECT_FALSE(fetch.Start(server.Url("/newer"), {}, [](const FetchOutcome&) {}));
    fetch.Cancel();
    EXPECT_EQ(server.Holding(), 1);  // still unanswered: the cancel did not wait for it
    EXPECT_FALSE(queue.RunOne(0));
    EXPECT_FALSE(fetch.Busy());
    server.Release();
}
