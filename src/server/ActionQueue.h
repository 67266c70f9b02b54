#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class Clock;

// The administrator's actions on a running server, done one after the other on a thread of their
// own: an action sends its console lines with the pauses the server needs between them, and the
// thread that asked (the main thread) returns at once.
//
// While it has jobs queued or running, the queue counts as one thread of the clock, so a virtual
// clock waits for it exactly as it waits for the supervision loop.
class ActionQueue {
public:
    explicit ActionQueue(Clock& clock);
    // Runs the jobs already queued, then ends the thread.
    ~ActionQueue();

    ActionQueue(const ActionQueue&) = delete;
    ActionQueue& operator=(const ActionQueue&) = delete;

    void post(std::function<void()> job);
    // Drops the jobs not yet begun (the one running finishes) and returns how many there were.
    int dropQueued();
    // Jobs queued from now on are dropped; the one running finishes.
    void close();

private:
    void work();

    Clock& clock;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    int outstanding = 0; // jobs queued or running
    bool closing = false;
    std::thread thread;
};
