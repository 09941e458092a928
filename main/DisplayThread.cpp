/*
 * Runs one worker thread that takes a single pending piece of work at a time, under a mutex and a
 * condition variable. Request replaces any work not yet taken, so only the latest counts. Stop
 * sets the flag and wakes the loop, which ends once nothing is pending and then runs onExit.
 */
#include "main/DisplayThread.h"

#include <utility>

namespace ombrelix {

DisplayThread::DisplayThread(int mode_, Work exit) : mode(mode_), onExit(std::move(exit))
{
    thread = std::thread([this] { Entry(); });
}

DisplayThread::~DisplayThread()
{
    Join();
}

void DisplayThread::Request(Work work)
{
    {
        std::lock_guard<std::mutex> guard(lock);
        if (stop.load())
            return;
        pending = std::move(work);
    }
    wake.notify_one();
}

void DisplayThread::Stop()
{
    {
        std::lock_guard<std::mutex> guard(lock);
        stop = true;
    }
    wake.notify_one();
}

void DisplayThread::Join()
{
    Stop();
    // A join from the worker itself is skipped, since std::thread::join throws when called on its
    // own thread.
    if (thread.joinable() && thread.get_id() != std::this_thread::get_id())
        thread.join();
}

void DisplayThread::Entry()
{
    for (;;) {
        Work work;
        {
            std::unique_lock<std::mutex> guard(lock);
            wake.wait(guard, [this] { return stop.load() || pending; });
            // Work handed over before the stop is still done: it is the step in progress.
            if (!pending)
                break;
            work = std::move(pending);
            pending = nullptr;
        }
        work();
    }
    ended = true;
    if (onExit)
        onExit();
}

}
