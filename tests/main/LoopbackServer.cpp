#include "LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace ombrelix::test {

LoopbackServer::LoopbackServer()
{
    listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (listenFd_ < 0)
        throw std::runtime_error("socket");
    int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port; getsockname below reads the real one back for
    // Port and Url.
    addr.sin_port = 0;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listenFd_, 16) != 0)
        throw std::runtime_error("bind");
    socklen_t len = sizeof addr;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
}

LoopbackServer::~LoopbackServer()
{
    {
        std::lock_guard<std::mutex> lock(eventMutex_);
        // stop_ is set under eventMutex_, so a held Serve cannot test its predicate and then miss
        // this notify.
        stop_.store(true);
        events_.notify_all();
    }
    if (thread_.joinable())
        thread_.join();
    ::close(listenFd_);
}

void LoopbackServer::Set(const std::string& path, Answer answer)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        answers_[path] = std::move(answer);
    }
    // Only the first Set starts the worker; later calls just change the map, which is read afresh
    // for each request.
    if (!thread_.joinable())
        thread_ = std::thread([this] { Run(); });
}

bool LoopbackServer::WaitForRequests(int count)
{
    std::unique_lock<std::mutex> lock(eventMutex_);
    // With a predicate, wait_for returns its last value, so false means `count` arrivals did not
    // come within 60 seconds.
    return events_.wait_for(lock, std::chrono::seconds(60), [&] { return requests_.load() >= count; });
}

int LoopbackServer::Holding()
{
    std::lock_guard<std::mutex> lock(eventMutex_);
    return holding_;
}

void LoopbackServer::Release()
{
    std::lock_guard<std::mutex> lock(eventMutex_);
    // released_ is never reset, so every held answer after this goes out at once.
    released_ = true;
    events_.notify_all();
}

std::string LoopbackServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void LoopbackServer::Run()
{
    // Bounded: at most 200 connections and a few minutes, whatever the test does.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    for (int served = 0; served < 200 && !stop_.load() &&
                         std::chrono::steady_clock::now() < deadline;) {
        pollfd p{listenFd_, POLLIN, 0};
        // The short poll keeps the loop checking stop_ and the deadline while no client connects.
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const int fd = ::accept(listenFd_, nullptr, nullptr);
        if (fd < 0)
            continue;
        ++served;
        // Connections are served one by one, so a held or delayed answer keeps the next client
        // waiting.
        Serve(fd);
        ::close(fd);
    }
}

void LoopbackServer::Serve(int fd)
{
    std::string request;
    char buf[1024];
    // A client silent for 2 seconds, or one that closes, is dropped unanswered and uncounted.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 16384) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 2000) <= 0)
            return;
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            return;
        request.append(buf, static_cast<std::size_t>(n));
    }
    std::string path;
    // The path is the second token of the request line: "GET /v113 HTTP/1.1" gives "/v113". A
    // malformed line gives an empty path.
    const auto sp1 = request.find(' ');
    const auto sp2 = request.find(' ', sp1 + 1);
    if (sp1 != std::string::npos && sp2 != std::string::npos)
        path = request.substr(sp1 + 1, sp2 - sp1 - 1);

    Answer a;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = answers_.find(path);
        if (it != answers_.end())
            a = it->second;
        else {
            a.status = 404;
            a.body = "not found";
        }
    }
    {
        // A held request counts as holding from the moment it counts as arrived.
        std::unique_lock<std::mutex> lock(eventMutex_);
        requests_.fetch_add(1);
        if (a.held)
            ++holding_;
        events_.notify_all();
        if (a.held) {
            // Held until released; a minute at most, so no client can hang the server.
            events_.wait_for(lock, std::chrono::seconds(60), [&] { return released_ || stop_.load(); });
            // This runs whether the wait ended by Release, by stop_ or by the 60-second bound.
            --holding_;
        }
    }
    // The delay is slept in 20 ms steps so stopping cuts it short; delayMs 50 sleeps three steps,
    // 60 ms.
    for (int waited = 0; waited < a.delayMs && !stop_.load(); waited += 20)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));

    std::string head = "HTTP/1.1 " + std::to_string(a.status) + " X\r\n";
    head += "Content-Type: text/plain\r\nConnection: close\r\n";
    // The length counts every repeat: a 1000-byte body sent 5 times announces 5000.
    head += "Content-Length: " + std::to_string(a.body.size() * a.repeat) + "\r\n";
    if (!a.location.empty())
        head += "Location: " + a.location + "\r\n";
    head += "\r\n";
    // Partial sends are resumed. MSG_NOSIGNAL turns a closed peer into an error return instead of
    // SIGPIPE, and that error ends the reply.
    auto sendAll = [fd](const std::string& s) {
        std::size_t off = 0;
        while (off < s.size()) {
            const ssize_t n = ::send(fd, s.data() + off, s.size() - off, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            off += static_cast<std::size_t>(n);
        }
        return true;
    };
    if (!sendAll(head))
        return;
    for (std::size_t i = 0; i < a.repeat && !stop_.load(); ++i)
        if (!sendAll(a.body))
            return;
}

}
