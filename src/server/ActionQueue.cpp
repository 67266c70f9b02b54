#include "server/ActionQueue.h"

#include "server/Clock.h"

ActionQueue::ActionQueue(Clock& clock) : clock(clock), thread([this] { work(); }) {}

ActionQueue::~ActionQueue() {
    {
        std::lock_guard lock(mutex);
        closing = true;
    }
    wake.notify_all();
    if (thread.joinable())
        thread.join();
}

void ActionQueue::post(std::function<void()> job) {
    {
        std::lock_guard lock(mutex);
        if (closing)
            return;
        // The queue counts as one thread of the clock while it has work: joined on the posting
        // thread, so a virtual clock never moves past a job not yet begun, and left once the
        // last job has run.
        if (outstanding++ == 0)
            clock.join();
        jobs.push_back(std::move(job));
    }
    wake.notify_one();
}

int ActionQueue::dropQueued() {
    std::lock_guard lock(mutex);
    const int dropped = int(jobs.size());
    jobs.clear();
    outstanding -= dropped;
    if (dropped > 0 && outstanding == 0)
        clock.leave();
    return dropped;
}

void ActionQueue::close() {
    std::lock_guard lock(mutex);
    closing = true;
    wake.notify_all();
}

void ActionQueue::work() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex);
            wake.wait(lock, [this] { return closing || !jobs.empty(); });
            if (jobs.empty())
                return;
            job = std::move(jobs.front());
            jobs.pop_front();
        }
        job();
        std::lock_guard lock(mutex);
        if (--outstanding == 0)
            clock.leave();
    }
}
