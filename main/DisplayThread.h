#pragma once
// The worker thread that plays the video and tracks continuously. It only computes: it
// waits for a piece of work handed over by the GUI thread, runs it (a frame fetch, a
// tracker call, on its own copies) and waits again. The work itself posts its result to
// the GUI thread, which shows and stores it and then hands over the next piece. So the
// worker never touches a window or the project file, and it never waits for the GUI
// thread while holding a lock.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace ombrelix {

// Worker modes: the tracking methods (0 ..) or playing.
constexpr int WORKER_MODE_PLAY = 7;

class DisplayThread {
public:
    using Work = std::function<void()>;

    // onExit runs on the worker as its very last act, after the loop ended (it posts the
    // end of the run to the GUI thread).
    DisplayThread(int mode, Work onExit);
    // Stops the loop and waits for the thread.
    ~DisplayThread();
    DisplayThread(const DisplayThread&) = delete;
    DisplayThread& operator=(const DisplayThread&) = delete;

    int Mode() const { return mode; }

    // Hands over the next piece of work (GUI thread). Ignored once a stop was asked.
    void Request(Work work);
    // Asks the loop to end after the work in progress, which includes work handed over
    // and not yet begun (any thread); returns at once.
    void Stop();
    bool StopRequested() const { return stop.load(); }
    // Stops, then waits until the thread has ended (never from the worker itself).
    void Join();
    // Whether the thread has left its loop and run onExit.
    bool Ended() const { return ended.load(); }

private:
    void Entry();

    const int mode;
    Work onExit;
    std::atomic<bool> stop{false};
    std::atomic<bool> ended{false};
    std::mutex lock;
    std::condition_variable wake;
    Work pending;
    std::thread thread;
};

}
