#pragma once

#include "server/Clock.h"

#include <QString>

#include <chrono>
#include <optional>

// The steps of stopping a server that may not listen: "quit" once a second, then SIGTERM to its
// process group when it has not ended 10 seconds after the stop was asked for, then SIGKILL when
// it has not ended 5 seconds after that. So a stop always ends, whatever state the server is in.
//
// A plain value on the caller's clock readings: the supervision tick asks it what to do each time
// (next), from one thread. It never sends anything itself.
class StopEscalation {
public:
    enum class Step { Wait, Quit, Terminate, Kill };

    static constexpr std::chrono::seconds quitInterval{1};
    static constexpr std::chrono::seconds terminateAfter{10}; // since the stop was asked for
    static constexpr std::chrono::seconds killAfter{5};       // since SIGTERM went out

    explicit StopEscalation(Clock::TimePoint asked);

    // What to do now, given the server still runs. Terminate and Kill come once each, in that
    // order; Quit at most once per quitInterval until Terminate; Wait in between and after Kill.
    Step next(Clock::TimePoint now);

    // The console line for a signal step (without line end); empty for Wait and Quit.
    static QString lineFor(Step step);
    // The console line for the administrator's "Force stop".
    static QString forceStopLine();

private:
    Clock::TimePoint asked;
    std::optional<Clock::TimePoint> lastQuit;
    std::optional<Clock::TimePoint> terminated;
    bool killed = false;
};
