#pragma once

#include <atomic>

// The three flags a run shares between the launch controller (main thread) and the supervision
// thread; each is written by one side and read by the other.
struct RunFlags {
    std::atomic<bool> gameIsRunning{false};  // written by the supervision thread
    std::atomic<bool> weHaveToQuit{false};   // set by the stop action, cleared at thread start
    std::atomic<bool> banListChanged{false}; // cleared by the launch, set by a manual ban
};
