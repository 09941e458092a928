#pragma once
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace ombrelix::test {

// A tiny HTTP server on 127.0.0.1 (a free port) for the tests. Each path has a canned
// answer; unknown paths get 404. It stops by itself when the object goes.
class LoopbackServer {
public:
    struct Answer {
        int status = 200;
        std::string body;
        int delayMs = 0;            // wait before answering
        std::size_t repeat = 1;     // the body is sent this many times (big answers)
        std::string location;       // for 3xx answers
        bool held = false;          // answered only after Release() (or when the server stops)
    };

    LoopbackServer();
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    void Set(const std::string& path, Answer answer);
    void Set(const std::string& path, int status, const std::string& body)
    {
        Answer a;
        a.status = status;
        a.body = body;
        Set(path, a);
    }
    std::string Url(const std::string& path) const;
    int Port() const { return port_; }
    int Requests() const { return requests_.load(); }
    // Waits until `count` requests have arrived; false if they do not come (the bound only
    // keeps a broken client from hanging the test).
    bool WaitForRequests(int count);
    // Requests waiting for Release() right now.
    int Holding();
    // Lets held answers go, now and from then on.
    void Release();

private:
    void Run();
    void Serve(int fd);

    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    std::mutex mutex_;
    std::map<std::string, Answer> answers_;
    std::mutex eventMutex_;
    std::condition_variable events_;
    bool released_ = false;
    int holding_ = 0;
    std::thread thread_;
};

}
